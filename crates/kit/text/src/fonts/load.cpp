// Building a context's font definitions for the interface language, choosing its text
// rasterizer and adding the fallback providers.
#include <atomic>
#include <mutex>

#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/win32/text_rasterizer.hpp"

namespace skerrydownloadmanager::theme {
namespace {

namespace tt = tk::text;

// Kept per toolkit context: each window's context has fonts of its own, so what one build
// served must not stop the build of another context.
struct FontState : tk::Plugin {
  // Held by load_fonts_for through a whole build, so a second caller waits and then finds the
  // fonts in place.
  std::mutex lock;
  // The language code and `all` flag of the last build; empty until one has finished.
  std::optional<std::pair<std::string, bool>> built;
  // Starts with every bit set, a value text_signature cannot return (its largest is 16 + 2 + 1 =
  // 19), so the first call of classic_text_for installs a rasterizer.
  std::atomic<std::uint64_t> signature{~std::uint64_t(0)};
  std::once_flag providers;
  std::atomic<bool> smooth{false};  // the last choice given to classic_text
};

void add_font(tt::Definitions& d, const std::string& name, const tt::FontData& data) {
  d.fonts[name] = data;
}

// Registers the faces of one file and returns their names in order. The first keeps the plain name
// and later ones get their position: three faces under "han-sc" become "han-sc", "han-sc/1" and
// "han-sc/2".
std::vector<std::string> add_all(tt::Definitions& d, const std::string& name,
                                 const std::vector<tt::FontData>& fonts) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    names.push_back(i == 0 ? name : name + "/" + std::to_string(i));
    add_font(d, names.back(), fonts[i]);
  }
  return names;
}

// Starts from the toolkit's defaults, puts Segoe UI first, adds the named families, then appends
// the fallbacks to every family. The report tells which of these fonts could be read.
FontBuild build(tk::Context& ctx, std::string_view code, bool all) {
  FontBuild report;
  tt::Definitions d = tt::default_definitions();
  auto& prop = d.families[std::string(tt::kProportional)];
  auto& mono = d.families[std::string(tt::kMonospace)];
  const auto segoe = read_windows_font("segoeui.ttf");
  if (!segoe.empty()) {
    report.segoe = true;
    add_font(d, "segoe-ui", segoe.front());
    prop.insert(prop.begin(), "segoe-ui");
    mono.insert(mono.begin(), "segoe-ui");
  }
  // Taken after Segoe UI went in front, so a named family whose file is missing gets that same
  // order and its name still resolves.
  const std::vector<std::string> copy = d.families[std::string(tt::kProportional)];
  const std::pair<const char*, const char*> named[] = {
      {"tahoma", "tahoma.ttf"}, {"tahoma-bold", "tahomabd.ttf"}, {"arial-bold", "arialbd.ttf"}};
  for (const auto& [family, file] : named) {
    const auto fonts = read_windows_font(file);
    if (fonts.empty()) {
      d.families[family] = copy;
      continue;
    }
    add_font(d, family, fonts.front());
    // The family starts with its own font alone; the loop at the end appends the fallbacks.
    d.families[family] = {family};
    if (std::string_view(family) == "tahoma") report.tahoma = true;
  }
  std::vector<std::string> fallback;
  // The same face is registered a second time with its fallback flag set, for families that do not
  // begin with "segoe-ui".
  if (!segoe.empty()) {
    tt::FontData f = segoe.front();
    f.fallback = true;
    add_font(d, "segoe-ui-fallback", f);
    fallback.push_back("segoe-ui-fallback");
  }
  const auto needed = needed_rows(code, all);
  for (const ScriptRow& row : script_fonts()) {
    if (std::ranges::find(needed, row.family) == needed.end()) continue;
    // The files of a row are alternatives: the first that can be read wins and the rest are
    // skipped. A row with no readable file adds nothing.
    for (std::string_view file : row.files) {
      const auto fonts = read_windows_font(file, true);
      if (fonts.empty()) continue;
      for (auto& n : add_all(d, std::string(row.family), fonts))
        fallback.push_back(std::move(n));
      report.script_families.emplace_back(row.family);
      break;
    }
  }
  const auto symbols = symbol_fonts();
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    add_font(d, "symbols-" + std::to_string(i), symbols[i]);
    fallback.push_back("symbols-" + std::to_string(i));
  }
  for (auto& [family, names] : d.families)
    for (const std::string& name : fallback) {
      if (name == "segoe-ui-fallback" && !names.empty() && names.front() == "segoe-ui") continue;
      if (std::ranges::find(names, name) == names.end()) names.push_back(name);
    }
  tt::TextLayer::of(ctx).set_definitions(std::move(d));
  return report;
}

}  // namespace

// Returns nothing when the fonts in place already serve the language. Going from "en" to "fr"
// needs no script rows either way, so just the stored code changes; "ja" to "ko" builds again.
std::optional<FontBuild> load_fonts_for(tk::Context& ctx, std::string_view code, bool all) {
  auto& state = ctx.add_plugin<FontState>();
  // Runs even when no build follows, because the rasterizer depends on the language and direction
  // too. It reuses the last smoothing choice.
  classic_text_for(ctx, code, state.smooth, i18n::rtl());
  std::lock_guard g(state.lock);
  if (state.built && state.built->second == all &&
      needed_rows(state.built->first, all) == needed_rows(code, all)) {
    state.built->first = std::string(code);
    return std::nullopt;
  }
  FontBuild report = build(ctx, code, all);
  state.built = std::make_pair(std::string(code), all);
  return report;
}

std::optional<FontBuild> load_fonts(tk::Context& ctx, bool all) {
  return load_fonts_for(ctx, i18n::code(), all);
}

// Reloads for the current language and keeps the `all` choice of the last build, or false before
// the first.
std::optional<FontBuild> language_fonts(tk::Context& ctx) {
  bool all = false;
  {
    // The lock must be released at the end of this block: load_fonts takes the same mutex, which
    // is not recursive.
    auto& state = ctx.add_plugin<FontState>();
    std::lock_guard g(state.lock);
    all = state.built && state.built->second;
  }
  return load_fonts(ctx, all);
}

// Packs the choice into one number whose parts cannot overlap: direction adds 1, smoothing 2,
// languages multiples of 4. Smooth, left-to-right Japanese gives 12 + 2 + 0 = 14.
std::uint64_t text_signature(std::string_view code, bool smooth, bool rtl) {
  std::uint64_t s = code == "ja"        ? 12
                    : code == "ko"      ? 16
                    : code == "zh-hans" ? 4
                    : code == "zh-hant" ? 8
                                        : 0;
  return s + (smooth ? 2 : 0) + (rtl ? 1 : 0);
}

// Returns true when the choice changed and a new rasterizer was installed. A rasterizer keeps its
// direction, smoothing and language for life, so a change needs a new one.
bool classic_text_for(tk::Context& ctx, std::string_view code, bool smooth, bool rtl) {
  auto& state = ctx.add_plugin<FontState>();
  state.smooth = smooth;
  // The exchange stores and compares in one step, so of two callers with the same new choice just
  // one goes on to install it.
  if (state.signature.exchange(text_signature(code, smooth, rtl)) ==
      text_signature(code, smooth, rtl))
    return false;
  auto& layer = tt::TextLayer::of(ctx);
  layer.set_rasterizers({win32::text_rasterizer(rtl, smooth, code)});
  layer.set_mode(smooth ? tt::Mode::Smooth : tt::Mode::Classic);
  ctx.request_repaint(tk::Context::root_id());
  return true;
}

bool classic_text(tk::Context& ctx, bool smooth) {
  return classic_text_for(ctx, i18n::code(), smooth, i18n::rtl());
}

void add_script_fallback(tk::Context& ctx) {
  auto& state = ctx.add_plugin<FontState>();
  std::call_once(state.providers, [&] {
    // One system fallback is shared by the contexts of the process, and each context adds its own
    // repaint handle to it. ScriptFallback is made anew per context and registered first.
    static const auto system = std::make_shared<SystemFallback>();
    system->add_repaint(ctx.repaint_handle());
    auto& layer = tt::TextLayer::of(ctx);
    layer.add_provider(std::make_shared<ScriptFallback>());
    layer.add_provider(system);
  });
}

}  // namespace skerrydownloadmanager::theme
