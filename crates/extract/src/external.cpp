#include "external.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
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

}  // namespace

Error failure(std::string_view error_output, bool password_given) {
  const std::string text = kiln_text::ascii_lower(kiln_text::lossy_utf8(error_output));
  if (text.find("wrong password") != std::string::npos ||
      text.find("encrypted") != std::string::npos) {
    if (password_given) return Error::WrongPassword{};
    return Error::NeedsPassword{};
  }
  if (text.find("missing volume") != std::string::npos ||
      text.find("unexpected end of archive") != std::string::npos) {
    return Error::VolumeMissing{0};
  }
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
  // With a password 7-Zip asks for it and reads it from its input; a bare -p says there is none.
  std::vector<std::string> args{seven_zip.string(), "x", "-y", "-bso0", "-bsp0"};
  if (!password) args.emplace_back("-p");
  args.insert(args.end(), {"-o" + output.string(), "--", source.string()});
  jvr_crash::logs::logger("skerrydownloadmanager::extract")
      .info("extract: {} x {}", seven_zip.string(), source.string());

  auto summed_at = std::chrono::steady_clock::now();
  const auto look = [&]() -> std::optional<Error> {
    if (writer.stopped()) return Error::Stopped{};
    if (std::chrono::steady_clock::now() - summed_at < kSumEvery) return std::nullopt;
    summed_at = std::chrono::steady_clock::now();
    return over_limits(output, writer.limits());
  };
  auto ended = child::run(args, {.folder = output, .input = password, .look = look});
  if (!ended) return std::unexpected(std::move(ended.error()));
  // A run shorter than one look still answers to the limits.
  if (auto over = over_limits(output, writer.limits())) return std::unexpected(std::move(*over));
  const bool clean = WIFEXITED(ended->status) && WEXITSTATUS(ended->status) == 0;
  if (!clean) return std::unexpected(failure(ended->errors, password.has_value()));
  return safe::check_tree(output, writer);
}

}  // namespace jvr_extract::external
