// The two font providers: script fonts by code-point range, then the installed fonts.
#include <unicode/utf8.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

#include "code_range.hpp"
#include "jvr_toolkit/text/system_fonts.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"

namespace skerrydownloadmanager::theme {
namespace {

struct ScriptEntry {
  std::string_view script;
  std::vector<CodeRange> ranges;
  std::vector<std::string_view> files;
};

const std::vector<ScriptEntry>& script_table() {
  static const std::vector<ScriptEntry> table = {
      {"indic", {{0x0900, 0x0DFF}, {0x1C50, 0x1C7F}}, {"Nirmala.ttc", "Nirmala.ttf"}},
      {"thai-lao-khmer",
       {{0x0E00, 0x0EFF}, {0x1780, 0x17FF}, {0x19E0, 0x19FF}},
       {"LeelawUI.ttf", "leelawdb.ttf", "tahoma.ttf"}},
      {"myanmar", {{0x1000, 0x109F}, {0xA9E0, 0xA9FF}, {0xAA70, 0xAA7F}}, {"mmrtext.ttf"}},
      {"tibetan", {{0x0F00, 0x0FFF}}, {"himalaya.ttf"}},
      {"ethiopic", {{0x1200, 0x139F}, {0x2D80, 0x2DDF}, {0xAB00, 0xAB2F}}, {"ebrima.ttf"}},
      {"cherokee", {{0x13A0, 0x13FF}, {0xAB70, 0xABBF}}, {"gadugi.ttf"}},
      {"hangul",
       {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}},
       {"malgun.ttf"}},
      {"japanese",
       {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF66, 0xFF9F}},
       {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc"}},
      {"han",
       {{0x2E80, 0x2FFF},
        {0x3000, 0x303F},
        {0x3100, 0x312F},
        {0x31A0, 0x31BF},
        {0x3200, 0x33FF},
        {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},
        {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},
        {0xFF00, 0xFF65},
        {0xFFE0, 0xFFEF},
        {0x20000, 0x3FFFF}},
       {"msyh.ttc", "msjh.ttc", "YuGothM.ttc", "msgothic.ttc"}},
  };
  return table;
}

std::optional<char32_t> first_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(b, i, static_cast<int32_t>(text.size()), c);
  if (c < 0) return std::nullopt;
  return static_cast<char32_t>(c);
}

std::string code_point(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

std::optional<tk::text::ProvidedFamily> ScriptFallback::font_for(std::string_view character) {
  const auto c = first_char(character);
  if (!c) return std::nullopt;
  const ScriptEntry* row = nullptr;
  for (const ScriptEntry& e : script_table())
    for (const CodeRange& r : e.ranges)
      if (!row && *c >= r.from && *c <= r.to) row = &e;
  if (!row) return std::nullopt;
  const std::string name = "fallback:" + std::string(row->script);
  // Held while the files are read, so two threads asking for one script read them once.
  static std::mutex lock;
  static std::map<std::string, std::optional<std::vector<tk::text::FontData>>, std::less<>> cache;
  std::lock_guard g(lock);
  auto it = cache.find(name);
  if (it == cache.end()) {
    std::optional<std::vector<tk::text::FontData>> found;
    for (std::string_view file : row->files) {
      auto fonts = read_windows_font(file);
      if (!fonts.empty()) {
        found = std::move(fonts);
        break;
      }
    }
    it = cache.emplace(name, std::move(found)).first;
  }
  if (!it->second) return std::nullopt;
  return tk::text::ProvidedFamily{name, *it->second};
}

struct SystemFallback::State {
  std::mutex lock;
  std::unique_ptr<tk::text::SystemFontList> list;
  std::vector<tk::RepaintHandle> repaint;
  std::map<tk::text::FontRef, tk::text::FontData,
           decltype([](const tk::text::FontRef& a, const tk::text::FontRef& b) {
             return std::tie(a.file, a.face) < std::tie(b.file, b.face);
           })>
      read;
};

namespace {

// Starts the listing of installed fonts; the state's lock is held.
void start_listing(const std::shared_ptr<SystemFallback::State>& state) {
  if (state->list) return;
  std::weak_ptr<SystemFallback::State> weak = state;
  state->list = std::make_unique<tk::text::SystemFontList>([weak] {
    if (auto s = weak.lock()) {
      std::lock_guard g(s->lock);
      for (const auto& r : s->repaint)
        r.request();
    }
  });
}

}  // namespace

SystemFallback::SystemFallback() : state_(std::make_shared<State>()) {}
SystemFallback::~SystemFallback() = default;

void SystemFallback::add_repaint(tk::RepaintHandle handle) {
  std::lock_guard g(state_->lock);
  state_->repaint.push_back(std::move(handle));
}

std::optional<tk::text::ProvidedFamily> SystemFallback::font_for(std::string_view character) {
  const auto c = first_char(character);
  if (!c) return std::nullopt;
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock g(state_->lock);
  start_listing(state_);
  // Until the listing is done the answer is nothing, and the layer asks again after the
  // repaint that the listing's end asks for.
  if (!state_->list->ready()) return std::nullopt;
  const auto face = state_->list->font_for(*c);
  if (!face) {
    g.unlock();
    font_log(FontLogLevel::Info, "fonts: no font on this system has " + code_point(*c));
    return std::nullopt;
  }
  auto it = state_->read.find(face->ref);
  if (it == state_->read.end()) {
    auto data = read_font(face->ref, true);
    if (!data) return std::nullopt;
    it = state_->read.emplace(face->ref, std::move(*data)).first;
  }
  tk::text::ProvidedFamily out{face->family, {it->second}};
  g.unlock();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  font_log(FontLogLevel::Info, "fonts: " + code_point(*c) + " from the system's " + face->family +
                                   " (" + std::to_string(ms) + " ms)");
  return out;
}

bool SystemFallback::settled() const {
  std::lock_guard g(state_->lock);
  return !state_->list || state_->list->ready();
}

bool SystemFallback::wait(std::chrono::milliseconds limit) {
  tk::text::SystemFontList* list = nullptr;
  {
    std::lock_guard g(state_->lock);
    start_listing(state_);
    list = state_->list.get();
  }
  return list->wait(limit);
}

std::vector<tk::text::FontData> symbol_fonts() {
  std::vector<tk::text::FontData> out;
  for (std::string_view file : {std::string_view("seguisym.ttf")})
    for (auto& data : read_windows_font(file, true))
      out.push_back(std::move(data));
  return out;
}

}  // namespace skerrydownloadmanager::theme
