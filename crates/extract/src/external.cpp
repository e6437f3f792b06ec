#include "external.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <iterator>
#include <set>
#include <vector>

#include "child.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_extract/extract.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_extract::external {
namespace {

namespace fs = std::filesystem;

// How often what 7-Zip wrote is summed against the limits.
constexpr auto kSumEvery = std::chrono::seconds(1);

struct Size {
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
};

// What the tree holds, links neither followed nor counted as data.
Size sum_tree(const fs::path& folder) {
  Size size;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    ++size.entries;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      size.bytes += static_cast<std::uint64_t>(st.st_size);
    }
  }
  return size;
}

std::optional<Error> over_limits(const fs::path& folder, const safe::Limits& limits) {
  const Size size = sum_tree(folder);
  if (size.bytes > limits.max_bytes) return Error::TooBig{size.bytes, limits.max_bytes};
  if (size.entries > limits.max_entries) return Error::TooManyEntries{};
  return std::nullopt;
}

// An entry's path as 7-Zip lists it, as it writes it below the output folder: without a root,
// "." or ".." (7-Zip drops those).
std::string plain_entry(std::string_view listed) {
  std::string out;
  while (!listed.empty()) {
    const std::size_t end = std::min(listed.find('/'), listed.size());
    const std::string_view piece = listed.substr(0, end);
    listed = end < listed.size() ? listed.substr(end + 1) : std::string_view();
    if (piece.empty() || piece == "." || piece == "..") continue;
    if (!out.empty()) out += '/';
    out += piece;
  }
  return out;
}

// Tells the writer which of the items below output are the archive's entries, so that
// nothing else found there is placed.
void adopt_listed(const fs::path& output, const std::set<std::string>& listed,
                  safe::Writer& writer) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(output, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(output).generic_string();
    struct stat st {};
    if (!listed.contains(rel) || ::lstat(it->path().c_str(), &st) != 0) {
      // A folder the archive does not hold is not looked into.
      if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
      continue;
    }
    writer.adopt({st.st_dev, st.st_ino});
  }
}

std::vector<std::string> command(const fs::path& seven_zip, std::vector<std::string> what,
                                 const std::optional<std::string>& password,
                                 const fs::path& source) {
  std::vector<std::string> args{seven_zip.string()};
  args.insert(args.end(), std::make_move_iterator(what.begin()),
              std::make_move_iterator(what.end()));
  // With a password 7-Zip asks for it and reads it from its input; a bare -p says there is none.
  if (!password) args.emplace_back("-p");
  args.insert(args.end(), {"--", source.string()});
  return args;
}

// The error output in 7-Zip's own words: without the archive's path, wherever it stands, and
// without an entry's name where 7-Zip quotes one, after " : " at the end of a line.
std::string own_words(std::string_view text, const Quoted& quoted) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string line(text.substr(0, end));
    text = end < text.size() ? text.substr(end + 1) : std::string_view();
    if (const std::size_t colon = line.rfind(" : ");
        colon != std::string::npos && quoted.entries.contains(line.substr(colon + 3))) {
      line.erase(colon);
    }
    if (!quoted.archive.empty()) {
      for (std::size_t at = line.find(quoted.archive); at != std::string::npos;
           at = line.find(quoted.archive, at)) {
        line.erase(at, quoted.archive.size());
      }
    }
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace

std::set<std::string> listed_paths(std::string_view listing) {
  constexpr std::string_view kPath = "Path = ";
  std::set<std::string> paths;
  while (!listing.empty()) {
    const std::size_t end = std::min(listing.find('\n'), listing.size());
    const std::string_view line = listing.substr(0, end);
    listing = end < listing.size() ? listing.substr(end + 1) : std::string_view();
    if (!line.starts_with(kPath)) continue;
    std::string path = plain_entry(line.substr(kPath.size()));
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      paths.insert(path.substr(0, slash));
    }
    if (!path.empty()) paths.insert(std::move(path));
  }
  return paths;
}

Error failure(std::string_view error_output, bool password_given, const Quoted& quoted) {
  const std::string plain = kiln_text::lossy_utf8(error_output);
  const std::string words = kiln_text::ascii_lower(own_words(plain, quoted));
  if (words.find("wrong password") != std::string::npos ||
      words.find("encrypted") != std::string::npos) {
    if (password_given) return Error::WrongPassword{};
    return Error::NeedsPassword{};
  }
  if (words.find("missing volume") != std::string::npos ||
      words.find("unexpected end of archive") != std::string::npos) {
    return Error::VolumeMissing{0};
  }
  const std::string text = kiln_text::ascii_lower(plain);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = kiln_text::trim_ascii(rest.substr(0, end));
    if (!line.empty()) return Error::Damaged{std::string(line)};
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
  }
  return Error::Damaged{"7-Zip failed"};
}

std::optional<fs::path> find_7zip(std::string_view path_variable) {
  static constexpr std::string_view kNames[] = {"7zz", "7z", "7za"};
  return find_program(path_variable, kNames);
}

Result<void> extract(const fs::path& seven_zip, const fs::path& archive, safe::Writer& writer,
                     const std::optional<std::string>& password) {
  const fs::path output = child::absolute_or_same(writer.root());
  const fs::path source = child::absolute_or_same(archive);
  jvr_crash::logs::logger("skerrydownloadmanager::extract")
      .info("extract: {} x {}", seven_zip.string(), source.string());

  auto summed_at = std::chrono::steady_clock::now();
  const auto look = [&]() -> std::optional<Error> {
    if (writer.stopped()) return Error::Stopped{};
    if (std::chrono::steady_clock::now() - summed_at < kSumEvery) return std::nullopt;
    summed_at = std::chrono::steady_clock::now();
    return over_limits(output, writer.limits());
  };
  // What the archive holds, by 7-Zip's own listing: only that is placed of what appears below
  // the output folder while it runs.
  auto listing =
      child::run(command(seven_zip, {"l", "-slt", "-ba"}, password, source),
                 {.folder = output, .input = password, .look = look, .keep_output = true});
  if (!listing) return std::unexpected(std::move(listing.error()));
  if (!WIFEXITED(listing->status) || WEXITSTATUS(listing->status) != 0) {
    return std::unexpected(
        failure(listing->errors, password.has_value(), {.archive = source.string()}));
  }
  const std::set<std::string> listed = listed_paths(listing->output);
  auto ended = child::run(
      command(seven_zip, {"x", "-y", "-bso0", "-bsp0", "-o" + output.string()}, password, source),
      {.folder = output, .input = password, .look = look, .leftover = output});
  if (!ended) return std::unexpected(std::move(ended.error()));
  // A run shorter than one look still answers to the limits.
  if (auto over = over_limits(output, writer.limits())) return std::unexpected(std::move(*over));
  const bool clean = WIFEXITED(ended->status) && WEXITSTATUS(ended->status) == 0;
  if (!clean) {
    return std::unexpected(failure(ended->errors, password.has_value(),
                                   {.archive = source.string(), .entries = listed}));
  }
  if (auto checked = safe::check_tree(output, writer); !checked) return checked;
  adopt_listed(output, listed, writer);
  return {};
}

}  // namespace jvr_extract::external
