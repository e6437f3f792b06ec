// The Windows font files the program names, and what stands for them on this system.
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>

#include "jvr_toolkit/text/system_fonts.hpp"
#include "kiln_text/utf8.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::theme {
namespace {

struct LogSlot {
  std::mutex lock;
  FontLog log;
};
LogSlot& log_slot() {
  static LogSlot slot;
  return slot;
}

struct Stand {
  std::string_view windows_name;
  // fontconfig queries, or the file of the Tahoma-metric fonts outside fontconfig's folders.
  std::vector<tk::text::Query> queries;
  std::string_view fixed;
};

tk::text::Query noto(std::string_view script, std::string_view style = "") {
  return {std::string("Noto Sans ") + std::string(script), std::string(style), ""};
}

const std::vector<Stand>& stands() {
  static const std::vector<Stand> table = [] {
    const char* indic[] = {"Devanagari", "Bengali", "Gujarati", "Gurmukhi", "Kannada", "Malayalam",
                           "Oriya",      "Tamil",   "Telugu",   "Sinhala",  "Ol Chiki"};
    std::vector<tk::text::Query> nirmala;
    for (const char* s : indic)
      nirmala.push_back(noto(s));
    std::vector<Stand> t = {
        {"segoeui.ttf", {{"Noto Sans", "Regular", ""}}, ""},
        {"tahoma.ttf", {}, "tahoma.ttf"},
        {"tahomabd.ttf", {}, "tahomabd.ttf"},
        {"arialbd.ttf", {{"Liberation Sans", "Bold", ""}}, ""},
        {"msyh.ttc", {{"Noto Sans CJK SC", "Regular", "zh-cn"}}, ""},
        {"msjh.ttc", {{"Noto Sans CJK TC", "Regular", "zh-tw"}}, ""},
        {"malgun.ttf", {{"Noto Sans CJK KR", "Regular", "ko"}}, ""},
        {"Nirmala.ttc", nirmala, ""},
        {"Nirmala.ttf", nirmala, ""},
        {"LeelawUI.ttf", {noto("Thai"), noto("Lao"), noto("Khmer")}, ""},
        {"leelawdb.ttf", {noto("Thai", "Bold"), noto("Lao", "Bold"), noto("Khmer", "Bold")}, ""},
        {"ebrima.ttf", {noto("Ethiopic")}, ""},
        {"gadugi.ttf", {noto("Cherokee")}, ""},
        {"mmrtext.ttf", {noto("Myanmar")}, ""},
        {"himalaya.ttf", {{"Noto Serif Tibetan", "", ""}}, ""},
        {"seguisym.ttf", {{"Symbola", "", ""}}, ""},
    };
    for (const char* jp : {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc"})
      t.push_back({jp, {{"Noto Sans CJK JP", "Regular", "ja"}}, ""});
    return t;
  }();
  return table;
}

}  // namespace

void set_font_log(FontLog log) {
  std::lock_guard g(log_slot().lock);
  log_slot().log = std::move(log);
}

void font_log(FontLogLevel level, std::string_view text) {
  std::lock_guard g(log_slot().lock);
  if (log_slot().log) {
    log_slot().log(level, text);
    return;
  }
  std::cerr << (level == FontLogLevel::Warning ? "warning" : "info")
            << " skerrydownloadmanager::theme: " << text << '\n';
}

std::optional<std::filesystem::path> font_dir() {
  const char* windir = std::getenv("WINDIR");
  if (!windir || !kiln_text::valid_utf8(windir)) return std::nullopt;
  return std::filesystem::path(windir) / "Fonts";
}

std::vector<tk::text::FontRef> font_files(std::string_view name) {
  if (auto dir = font_dir()) return {{*dir / std::string(name), 0}};
  std::vector<tk::text::FontRef> out;
  for (const Stand& s : stands()) {
    if (s.windows_name != name) continue;
    if (!s.fixed.empty()) out.push_back({std::filesystem::path(JVR_WINE_FONTS) / s.fixed, 0});
    for (const auto& q : s.queries)
      if (auto ref = tk::text::find_system_font(q)) out.push_back(*ref);
  }
  return out;
}

std::optional<tk::text::FontData> read_font(const tk::text::FontRef& ref, bool fallback) {
  auto bytes = tk::text::read_bytes(ref.file);
  if (!bytes) return std::nullopt;  // a missing font is normal
  if (tk::text::is_usable_font(**bytes, ref.face))
    return tk::text::FontData{ref, std::move(*bytes), fallback};
  static std::mutex lock;
  static std::set<std::filesystem::path> warned;
  bool fresh = false;
  {
    std::lock_guard g(lock);
    fresh = warned.insert(ref.file).second;
  }
  if (fresh)
    font_log(FontLogLevel::Warning,
             "fonts: " + ref.file.string() + " is not a TrueType or OpenType font, passed over");
  return std::nullopt;
}

std::vector<tk::text::FontData> read_windows_font(std::string_view name, bool fallback) {
  std::vector<tk::text::FontData> out;
  for (const auto& ref : font_files(name))
    if (auto data = read_font(ref, fallback)) out.push_back(std::move(*data));
  return out;
}

}  // namespace skerrydownloadmanager::theme
