// The widget gallery (test-only): one page of the kit per run, for screenshots and the
// accessibility dump. Every page is drawn over the theme's window colour.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gallery.hpp"
#include "jvr_platform/clipboard.hpp"
#include "jvr_toolkit/clipboard.hpp"
#include "jvr_toolkit/host.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"
#include "skerrydownloadmanager/themeicons/set.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace gallery {

namespace winui = skerrydownloadmanager::winui;
namespace scale = skerrydownloadmanager::scale;
namespace palette = skerrydownloadmanager::palette;

// Leaves a text in the accessibility tree without drawing it: the rectangle is empty and only the
// description matters. The id comes from the window and the key, not the text, so a node keeps its
// identity while its text changes. Keys must differ within a window.
void note(tk::Ui& ui, std::string_view key, std::string_view text) {
  tk::Response r =
      ui.interact({}, tk::Id::with(ui.viewport_id(), "gallery-note", key), tk::Sense::hover());
  ui.describe(r, {.role = tk::Role::label, .label = std::string(text)});
}

// The total is kept as decimal text among the page's values. An empty entry becomes "0" first, so
// the note exists before the first hit and stoul always has digits to read.
void count(Page& page, std::string_view key, bool hit) {
  std::string& value = page.state.values[std::string(key)];
  if (value.empty()) value = "0";
  if (hit) value = std::to_string(std::stoul(value) + 1);
  note(page.ui, key, std::string(key) + " " + value);
}

// Mirrors a logical rectangle about the surface's axis. The ends trade places so that min stays on
// the left: with the axis at 600, x 10 to 110 becomes 490 to 590. Without an axis it comes back
// unchanged.
tk::Rect on_surface(tk::Rect r) {
  const auto s = winui::axis();
  if (!s) return r;
  return {{*s - r.max.x, r.min.y}, {*s - r.min.x, r.max.y}};
}

// Does the same from a corner and a size: with the axis at 600, x 10 and width 200 start at 600 -
// 210 = 390.
tk::Rect at(float x, float y, float w, float h) {
  if (const auto s = winui::axis()) x = *s - (x + w);
  return {{x, y}, {x + w, y + h}};
}

// The position is the raw input one, not mirrored, and fractions are cut off: 10.9 is noted as 10.
void note_pointer(tk::Ui& ui) {
  const auto p = ui.input().pointer;
  note(ui, "pointer",
       p ? "pointer " + std::to_string(int(p->x)) + " " + std::to_string(int(p->y))
         : std::string("pointer none"));
}

namespace {

struct Entry {
  std::string_view name;
  void (*draw)(Page&);
};
// The names are the values --page accepts; parse refuses others, so a new page needs an entry here
// before it can be shown.
constexpr Entry kPages[] = {{"surfaces", surfaces},
                            {"ids", ids},
                            {"focus", focus},
                            {"buttons", buttons},
                            {"checks", checks},
                            {"progress", progress},
                            {"tabs", tabs},
                            {"groups", groups},
                            {"scroll", scroll},
                            {"menus", menus},
                            {"dropdowns", dropdowns},
                            {"edit", edit_page},
                            {"fields", fields_page},
                            {"scrolltext", scrolltext_page},
                            {"caption", caption_page},
                            {"pick", pick_page},
                            {"icons", icons_page},
                            {"files", files_page}};

// The pages whose popups open as the interface's direction says.
bool opens_popups(std::string_view page) {
  return page == "menus" || page == "dropdowns";
}

// Keeps what must outlive a frame and builds a fresh Page around it each time, so pages hold their
// lasting values in state_ and not in locals.
class Gallery : public tk::App {
 public:
  Gallery(Options options, tk::Context& ctx) : options_(std::move(options)), images_(ctx) {
    // The controls' pages draw text in the dialog fonts. A right-to-left menu page is a
    // right-to-left interface: popups open leftwards too.
    std::string lang = "en";
    // The interface has to be forced before its language is read back, since the font calls below
    // depend on that language. Other right-to-left pages keep "en" and pass only the direction on.
    if (options_.rtl && opens_popups(options_.page)) {
      winui::force_interface(winui::Interface{"he", true});
      lang = winui::interface_language().code;
    }
    skerrydownloadmanager::theme::add_script_fallback(ctx);
    skerrydownloadmanager::theme::load_fonts_for(ctx, lang, false);
    skerrydownloadmanager::theme::classic_text_for(ctx, lang, false, options_.rtl);
  }

  void ui(tk::Ui& ui) override {
    scale::keys(ui);
    // Until the window's rectangle is known, the requested size stands in for it.
    const tk::Rect inner = ui.info().inner_rect.value_or(tk::Rect{{}, options_.size});
    const float w = inner.width(), h = inner.height();
    winui::solid(ui, {{0, 0}, {w, h}}, winui::look().palette()[palette::Role::window]);
    // Fitting waits for the first frame with a known rectangle and then happens once, so later
    // resizing is left alone.
    if (options_.fit && ui.info().inner_rect && !fitted_) {
      fitted_ = true;
      scale::fit_window(ui, 600, 300);
    }
    {
      // The surface lives until the end of this block, which must therefore enclose the drawing of
      // the page; the background above is filled before it is entered.
      auto surface = winui::Surface::enter_if(options_.rtl, 0, w);
      Page page{ui, state_, options_, images_, w, h};
      for (const Entry& e : kPages)
        if (e.name == options_.page) e.draw(page);
    }
    // Pictures are taken once the fonts are on the screen: a frame after they settled.
    if (tk::text::TextLayer::of(ui.context()).settled()) ++settled_frames_;
    if (settled_frames_ >= 2) note(ui, "fonts", "fonts settled");
    // An idle window might not draw again by itself, so frames are requested: the first settled
    // frame asks for another, the second adds the note and asks once more, and the third stops.
    if (settled_frames_ > 0 && settled_frames_ < 3) ui.request_repaint();
    note(ui, "zoom",
         "zoom " + std::to_string(scale::of_zoom(ui.context().zoom())) + " changes " +
             std::to_string(ui.context().zoom_changes()));
    // The test comes after drawing, so even --frames 0 lets the page draw once before the window
    // is told to close.
    if (options_.frames && ui.frame_number() >= *options_.frames) ui.command(tk::cmd::Close{});
  }

 private:
  Options options_;
  tk::Images images_;
  State state_;
  bool fitted_ = false;
  int settled_frames_ = 0;
};

// Splits at the first x, so "800x600" gives 800 and 600. A missing x, an unreadable number, zero
// or a negative number gives nothing.
std::optional<tk::Vec2> parse_size(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  float w = 0, h = 0;
  const auto a = std::from_chars(text.data(), text.data() + x, w);
  const auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  if (a.ec != std::errc() || b.ec != std::errc() || w <= 0 || h <= 0) return std::nullopt;
  return tk::Vec2{w, h};
}

// Stops at the first bad argument and returns its message. A repeated option overwrites the
// earlier value.
std::expected<Options, std::string> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Taking a value moves i forward, so the loop does not read it again as a flag. It must be
    // called once per option, since a second call would swallow the next argument.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (flag == "--dark") {
      o.dark = true;
    } else if (flag == "--rtl") {
      o.rtl = true;
    } else if (flag == "--fit") {
      o.fit = true;
    } else if (flag == "--page" || flag == "--theme" || flag == "--zoom" || flag == "--size" ||
               flag == "--frames" || flag == "--menu-at") {
      const auto v = value();
      if (!v) return std::unexpected(std::string(flag) + " needs a value");
      if (flag == "--page") o.page = *v;
      if (flag == "--theme") o.theme = *v;
      if (flag == "--zoom" || flag == "--frames") {
        std::uint64_t n = 0;
        const auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        // The whole text must be digits: "100%" stops short of its end and is refused. The limit
        // of 65535 keeps the cast to 16 bits below from losing part of the zoom.
        if (ec != std::errc() || p != v->data() + v->size() || (flag == "--zoom" && n > 65535))
          return std::unexpected(std::string(flag) + " needs a whole number");
        if (flag == "--zoom") o.zoom = static_cast<std::uint16_t>(n);
        if (flag == "--frames") o.frames = n;
      }
      if (flag == "--menu-at") {
        // The point goes through the size parser, so both coordinates must be above 0.
        const auto at = parse_size(*v);
        if (!at) return std::unexpected(std::string("--menu-at needs XxY"));
        o.menu_at = tk::Pos2{at->x, at->y};
      }
      if (flag == "--size") {
        const auto size = parse_size(*v);
        if (!size) return std::unexpected(std::string("--size needs WxH"));
        o.size = *size;
      }
    } else {
      return std::unexpected("unknown option " + std::string(flag));
    }
  }
  // The page is checked after the loop so that the default is covered as well as a given name.
  bool known = false;
  for (const Entry& e : kPages)
    known = known || e.name == o.page;
  if (!known) return std::unexpected("unknown page " + o.page);
  return o;
}

}  // namespace
}  // namespace gallery

// Exit codes tell the failures apart: 2 for bad arguments or an unknown theme, 3 when the window
// could not be run.
int main(int argc, char** argv) {
  auto options = gallery::parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "winui-gallery: %s\n", options.error().c_str());
    return 2;
  }
  // A theme name is tried as "classic", then as a built-in; only if both fail is it taken as the
  // path of a .toml file.
  const auto* theme = options->theme == "classic"
                          ? &skerrydownloadmanager::palette::classic()
                          : skerrydownloadmanager::palette::builtin(options->theme);
  // A theme file, with its icon folder.
  std::optional<skerrydownloadmanager::palette::Theme> from_file;
  if (!theme && options->theme.ends_with(".toml")) {
    skerrydownloadmanager::themeicons::read_theme_icon_folders();
    auto read = skerrydownloadmanager::themefile::read(options->theme);
    if (read.loaded) {
      // Problems in a theme file are printed but do not stop the run; only a file that does not
      // load leaves theme null for the check below.
      for (const auto& problem : read.loaded->problems)
        std::fprintf(stderr, "winui-gallery: theme: %s\n", problem.c_str());
      from_file = std::move(read.loaded->theme);
      // The pointer refers into from_file, which is declared outside this block so that the theme
      // stays alive to the end of main.
      theme = &*from_file;
    }
  }
  if (!theme) {
    std::fprintf(stderr, "winui-gallery: unknown theme %s\n", options->theme.c_str());
    return 2;
  }
  // The theme and dark mode are set before tk::run, because the gallery loads its fonts and draws
  // by them from the start.
  skerrydownloadmanager::theme::set(*theme);
  skerrydownloadmanager::winui::use_popup_menus();
  skerrydownloadmanager::theme::DARK = options->dark;
  tk::RunOptions run;
  run.root = tk::window_builder()
                 .with_title("winui-gallery")
                 .with_position({0, 0})
                 .with_inner_size(options->size);
  // The caption page draws the window's only title bar.
  if (options->page == "caption") run.root.with_decorations(false);
  auto result = tk::run(
      run, [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
        // Scaling starts before the gallery is built, at 100 when no zoom was given.
        gallery::scale::start(cc.context, gallery::scale::startup(options->zoom.value_or(100)));
        // Ctrl+V and the edit menu's Paste read the X clipboard.
        cc.context.set_paste_source(tk::clipboard_paste_source());
        // The callback owns its repaint handle and holds no reference to cc, so it does not depend
        // on cc when it is called later.
        jvr_platform::clipboard::set_window([h = cc.context.repaint_handle()] { h.request(); });
        skerrydownloadmanager::winui::set_clipboard_texts(
            skerrydownloadmanager::winui::reader_clipboard_texts());
        return std::make_unique<gallery::Gallery>(*options, cc.context);
      });
  if (!result) {
    std::fprintf(stderr, "winui-gallery: %s\n", result.error().c_str());
    return 3;
  }
  return 0;
}
