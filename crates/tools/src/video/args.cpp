// Reading yt-dlp's argument lists and failure texts back.
#include <nlohmann/json.hpp>

#include "jvr_engine/naming/limits.hpp"
#include "jvr_tools/video.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::video {
namespace {

// The quoted text after the marker's ": ", with its escapes read.
std::optional<std::string> quoted_after(std::string_view text, std::string_view marker) {
  const auto at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const auto colon = text.find(": ", at + marker.size());
  // The quote must lie inside the text, so a message that ends right after ": " gives nothing.
  if (colon == std::string_view::npos || colon + 2 >= text.size()) return std::nullopt;
  const char mark = text[colon + 2];
  if (mark != '\'' && mark != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = colon + 3; i < text.size(); ++i) {
    const char c = text[i];
    if (c == mark) return out;
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      // Only quotes and backslashes are unescaped, so 'C:\\a' gives C:\a. Other escapes keep both
      // characters.
      if (next == '\'' || next == '"' || next == '\\') {
        out += next;
      } else {
        out += c;
        out += next;
      }
      ++i;
      continue;
    }
    out += c;
  }
  // The closing quote never came, so the text was cut off and a partial path is not returned.
  return std::nullopt;
}

// Measures the whole path against the platform limit and each part against the usual 255 units.
// native() counts bytes on POSIX systems and UTF-16 units on Windows.
bool really_too_long(const std::filesystem::path& path) {
  if (path.native().size() > jvr_engine::naming::path_limit()) return true;
  for (const auto& part : path)
    if (part.native().size() >= 256) return true;
  return false;
}

}  // namespace

// Finds the path that a failure blames on its length. The first three codes mean just that, but
// the last two, "not found" and "invalid argument", have other causes too, so their path is
// measured. The test on the index ties this to the order of the markers.
std::optional<std::filesystem::path> too_long(std::string_view failure) {
  constexpr std::string_view kMarkers[] = {"[WinError 206] ", "[Errno 36] ", "[Errno 63] ",
                                           "[Errno 2] ", "[Errno 22] "};
  for (std::size_t i = 0; i < std::size(kMarkers); ++i) {
    const auto path = quoted_after(failure, kMarkers[i]);
    if (!path) continue;
    if (i < 3 || really_too_long(*path)) return std::filesystem::path(*path);
  }
  return std::nullopt;
}

// Recovers the folder and file stem from the value after the first "-o": "/v/50%% off.%(ext)s"
// gives "/v" and "50% off". A value without that ending or without a folder gives nothing.
std::optional<std::pair<std::filesystem::path, std::string>> template_of(const proc::Args& args) {
  const auto o = std::ranges::find(args, "-o");
  if (o == args.end() || o + 1 == args.end()) return std::nullopt;
  const std::filesystem::path value(*(o + 1));
  std::string last = value.filename().string();
  constexpr std::string_view kExt = ".%(ext)s";
  if (!last.ends_with(kExt) || !value.has_parent_path()) return std::nullopt;
  last.resize(last.size() - kExt.size());
  std::string stem;
  for (std::size_t i = 0; i < last.size(); ++i) {
    stem += last[i];
    // "%%" stands for one percent sign in a template, so the second is skipped.
    if (last[i] == '%' && i + 1 < last.size() && last[i + 1] == '%') ++i;
  }
  return std::pair{value.parent_path(), std::move(stem)};
}

// Works on a copy and changes the value after the first "-f". Arguments without one come back
// unchanged.
proc::Args with_selector(const proc::Args& args, std::string_view selector) {
  proc::Args out = args;
  const auto f = std::ranges::find(out, "-f");
  if (f != out.end() && f + 1 != out.end()) *(f + 1) = std::string(selector);
  return out;
}

// Asks the first track of the language for its name, in the real subtitles before the automatic
// ones. The language code is the fallback.
std::string sub_name(const nlohmann::json& info, std::string_view lang) {
  for (const char* key : {"subtitles", "automatic_captions"}) {
    if (!info.is_object()) break;
    const auto tracks = info.find(key);
    if (tracks == info.end() || !tracks->is_object()) continue;
    const auto of = tracks->find(std::string(lang));
    if (of == tracks->end() || !of->is_array() || of->empty() || !(*of)[0].is_object()) continue;
    const auto name = (*of)[0].find("name");
    if (name == (*of)[0].end() || !name->is_string()) continue;
    const std::string trimmed(kiln_text::trim_unicode(name->get<std::string>()));
    // A blank name ends the search, so the language code is used without asking the automatic
    // captions.
    if (trimmed.empty()) break;
    return trimmed;
  }
  return std::string(lang);
}

}  // namespace jvr_tools::video
