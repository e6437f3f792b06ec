/*
 * Keeps the chosen programs in tools/programs.json, one optional record for each kind, and asks a
 * program for its version before recording it. choose runs the program, then reads, changes and
 * rewrites the whole file; forget does the same without running anything. A missing or malformed
 * file reads as no choices, and a record without both keys as no choice for that kind, so lookups
 * can fall through to another copy.
 */
#include "jvr_tools/chosen.hpp"

#include <iterator>

#include "folder/records.hpp"
#include "jvr_tools/gallery.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/utf8.hpp"
#include "run/output.hpp"

namespace jvr_tools::chosen {
namespace {

// read and write both walk this list: a kind left out would not be loaded, and the next write
// would drop its record.
constexpr Kind kKinds[] = {Kind::Ytdlp, Kind::Ffmpeg, Kind::GalleryDl};
constexpr std::chrono::seconds kAskLimit{20};

Error io(const std::error_code& code, const std::string& what) {
  return Error::Io{jvr_platform::IoError::with(code, what + ": " + code.message())};
}

bool version_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == '+' || c == '~';
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

}  // namespace

// The reference leads into this object, so assigning through it changes the record. The last kind
// is returned after the switch, which gives the function a result on each path.
std::optional<Installed>& Programs::of(Kind kind) {
  switch (kind) {
    case Kind::Ytdlp:
      return ytdlp;
    case Kind::Ffmpeg:
      return ffmpeg;
    case Kind::GalleryDl:
      break;
  }
  return gallery_dl;
}

Programs read(const std::filesystem::path& tools) {
  // A FIFO or a device in its place must not hold the start; the choice is a few lines.
  const auto text = kiln_os::read_own(tools / "programs.json", kiln_os::bound::kRecord);
  if (!text) return {};
  const auto value = kiln_json::parse(*text);
  if (!value || !value->is_object()) return {};
  Programs programs;
  for (const Kind kind : kKinds) {
    const auto at = value->find(std::string(program_name(kind)));
    if (at == value->end() || at->is_null()) continue;
    programs.of(kind) = installed_of(*at);
  }
  return programs;
}

std::expected<void, Error> write(const std::filesystem::path& tools, const Programs& programs) {
  std::error_code ec;
  std::filesystem::create_directories(tools, ec);
  if (ec) return std::unexpected(io(ec, "cannot create " + tools.string()));
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // of() hands out a changeable reference and can't be called on the const parameter, hence the
  // copy.
  Programs copy = programs;
  for (const Kind kind : kKinds) {
    if (const auto& entry = copy.of(kind))
      out[std::string(program_name(kind))] = installed_json(*entry);
  }
  std::string text;
  // dump throws on a string that is not valid UTF-8, which a file path can be. That turns into an
  // error here, before the old file is touched.
  try {
    text = out.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(Error::BadRelease{e.what()});
  }
  // A reader sees the old file or the new one whole.
  if (auto written = kiln_atomic::atomic_write(tools / "programs.json", text); !written)
    return std::unexpected(Error::Io{std::move(written.error())});
  return {};
}

std::optional<Installed> chosen(const std::filesystem::path& tools, Kind kind) {
  // auto copies the record out before the temporary Programs ends; a reference would dangle. A
  // choice whose file is gone counts as none, but its record stays in programs.json.
  auto entry = read(tools).of(kind);
  std::error_code ec;
  if (!entry || !std::filesystem::is_regular_file(entry->exe, ec)) return std::nullopt;
  return entry;
}

std::optional<std::string> parse_version(std::string_view output, Kind kind) {
  std::string_view line;
  while (!output.empty()) {
    const auto end = output.find('\n');
    line = trimmed(output.substr(0, end));
    if (!line.empty()) break;
    // Without a further newline the rest becomes empty, which ends the loop with an empty line and
    // so no version.
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
  }
  if (line.empty()) return std::nullopt;
  std::string_view version = line;
  if (kind == Kind::Ffmpeg) {
    constexpr std::string_view kHead = "ffmpeg version ";
    if (!line.starts_with(kHead)) return std::nullopt;
    version = trimmed(line.substr(kHead.size()));
    version = version.substr(0, version.find_first_of(" \t"));
  }
  // A version has 1 to 64 characters and starts with a letter or digit, so "..", "-x" and the like
  // are refused.
  if (version.empty() || version.size() > 64 || version[0] == '.' || version[0] == '_' ||
      version[0] == '-' || version[0] == '+' || version[0] == '~') {
    return std::nullopt;
  }
  for (const char c : version) {
    if (!version_char(c)) return std::nullopt;
  }
  return std::string(version);
}

// A program that can't be run or whose output holds no version gives the same error,
// NotTheProgram. Bytes replaced by lossy_utf8 are not version characters, so a version containing
// them is refused too.
std::expected<std::string, Error> version_of(const std::filesystem::path& program, Kind kind) {
  const std::string name(program_name(kind));
  const auto out =
      run_for_output(program, {kind == Kind::Ffmpeg ? "-version" : "--version"}, kAskLimit);
  if (!out) return std::unexpected(Error::NotTheProgram{name});
  auto version = parse_version(kiln_text::lossy_utf8(*out), kind);
  if (!version) return std::unexpected(Error::NotTheProgram{name});
  return std::move(*version);
}

std::expected<Installed, Error> ask(const std::filesystem::path& program, Kind kind) {
  auto version = version_of(program, kind);
  if (!version) return std::unexpected(std::move(version.error()));
  return Installed{std::move(*version), program};
}

std::expected<Installed, Error> choose(const std::filesystem::path& tools, Kind kind,
                                       const std::filesystem::path& program) {
  auto entry = ask(program, kind);
  if (!entry) return entry;
  // Only gallery-dl has a lowest version. The test comes before the file is read or written, so a
  // refused program leaves the earlier choice in place.
  if (kind == Kind::GalleryDl && gallery::too_old(entry->version)) {
    return std::unexpected(
        Error::TooOld{"gallery-dl", entry->version, std::string(gallery::kOldest)});
  }
  Programs programs = read(tools);
  programs.of(kind) = *entry;
  if (auto written = write(tools, programs); !written) return std::unexpected(written.error());
  return entry;
}

std::expected<void, Error> forget(const std::filesystem::path& tools, Kind kind) {
  Programs programs = read(tools);
  // With nothing recorded this succeeds without writing, so no folder or file is created.
  if (!programs.of(kind)) return {};
  programs.of(kind).reset();
  return write(tools, programs);
}

}  // namespace jvr_tools::chosen
