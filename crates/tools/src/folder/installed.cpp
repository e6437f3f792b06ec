/*
 * Finds the copy of a program to use and turns Installed records into JSON and back. For yt-dlp,
 * installed() tries the chosen copy, then the one named in the program's current.json, then PATH,
 * and the first hit wins. A recorded copy counts only while its file exists, so a deleted program
 * falls through to the next source. Records carry the version stored with them, while a PATH copy
 * carries kSystemVersion, the mark by which refreshable() tells it apart.
 */
#include "jvr_tools/installed.hpp"

#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "folder/records.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_tools/chosen.hpp"
#include "jvr_tools/names.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools {
namespace {

constexpr std::string_view kVersionKey = "version";
constexpr std::string_view kExeKey = "exe";

std::optional<std::string> whole_file(const std::filesystem::path& path) {
  auto text = kiln_os::read_own(path, kiln_os::bound::kRecord);
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

Kind kind_of(int number) {
  if (number == 0) return Kind::Ytdlp;
  if (number == 1) return Kind::Ffmpeg;
  // Numbers other than 0 and 1, negative ones included, end up here.
  return Kind::GalleryDl;
}

// These names are also the keys in programs.json and the folder names own() looks in, so a changed
// string would cut off the records already saved.
std::string_view program_name(Kind kind) {
  switch (kind) {
    case Kind::Ytdlp:
      return "yt-dlp";
    case Kind::Ffmpeg:
      return "ffmpeg";
    case Kind::GalleryDl:
      break;
  }
  return "gallery-dl";
}

std::optional<std::filesystem::path> tools_dir() {
  const auto data = jvr_platform::data_dir();
  if (!data) return std::nullopt;
  return *data / "tools";
}

std::optional<Installed> installed_of(const kiln_json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  kiln_json::ObjectReader reader(value);
  Installed out{reader.text(kVersionKey), std::filesystem::path(reader.text(kExeKey))};
  // Asked once, after both reads: a record with a missing key is dropped whole.
  if (!reader.ok()) return std::nullopt;
  return out;
}

nlohmann::ordered_json installed_json(const Installed& installed) {
  nlohmann::ordered_json out;
  out[std::string(kVersionKey)] = installed.version;
  out[std::string(kExeKey)] = installed.exe.string();
  return out;
}

std::optional<Installed> read_current(const std::filesystem::path& program_folder) {
  const auto text = whole_file(program_folder / "current.json");
  // A file that begins with a UTF-8 byte order mark is treated like a missing one.
  if (!text || text->starts_with("\xEF\xBB\xBF")) return std::nullopt;
  const auto value = kiln_json::parse(*text);
  if (!value) return std::nullopt;
  return installed_of(*value);
}

std::expected<std::string, Error> current_text(const Installed& installed) {
  const std::string exe = installed.exe.string();
  // Checked before dump, which would throw on bad bytes; this way make_current gets an Error and
  // leaves current.json alone.
  if (!kiln_text::valid_utf8(installed.version) || !kiln_text::valid_utf8(exe)) {
    return std::unexpected(Error::Io{
        jvr_platform::IoError::with(std::make_error_code(std::errc::illegal_byte_sequence),
                                    "path is not valid Unicode: " + kiln_text::lossy_utf8(exe))});
  }
  return installed_json(installed).dump(2);
}

std::optional<Installed> own(const std::filesystem::path& tools, Kind kind) {
  auto record = read_current(tools / program_name(kind));
  if (!record || !is_file(record->exe)) return std::nullopt;
  return record;
}

std::optional<Installed> own_ytdlp(const std::filesystem::path& tools) {
  return own(tools, Kind::Ytdlp);
}

std::optional<Installed> system_copy(Kind kind) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  // The enum's value is the index, so system_names must keep the order of Kind.
  const std::string_view name = platform_names().system_names[static_cast<int>(kind)];
  std::string_view rest = path;
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // "/usr/bin::/bin" yields "/usr/bin", "" and "/bin". The empty part, which a shell takes as
    // the current folder, is skipped.
    if (!folder.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / name;
      // access alone would also accept a folder, since X_OK there means it may be searched.
      if (is_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) {
        return Installed{std::string(kSystemVersion), candidate};
      }
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::optional<Installed> installed(const std::filesystem::path& tools) {
  if (auto picked = chosen::chosen(tools, Kind::Ytdlp)) return picked;
  if (auto mine = own_ytdlp(tools)) return mine;
  return system_copy(Kind::Ytdlp);
}

bool refreshable(const std::filesystem::path& tools) {
  const auto in_use = installed(tools);
  return in_use && in_use->version != kSystemVersion;
}

// An "_internal" folder beside the program marks a build spread over several files. If that folder
// is missing or can't be examined, the answer is true.
bool one_file_build(const std::filesystem::path& exe) {
  std::error_code ec;
  return !std::filesystem::is_directory(exe.parent_path() / "_internal", ec);
}

}  // namespace jvr_tools
