// The widget gallery (test-only): one page of the kit per run, for screenshots and the
// accessibility dump. Every page is drawn over the theme's window colour.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gallery.hpp"
#include "jvr_toolkit/host.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace gallery {

namespace winui = skerrydownloadmanager::winui;
namespace scale = skerrydownloadmanager::scale;
namespace palette = skerrydownloadmanager::palette;

// Gives the text a node without drawing it: an empty rectangle is registered for hover and
// described as a label. The id comes from the viewport and `key`, so each note of a page needs a
// key of its own.
void note(tk::Ui& ui, std::string_view key, std::string_view text) {
  tk::Response r =
      ui.interact({}, tk::Id::with(ui.viewport_id(), "gallery-note", key), tk::Sense::hover());
  ui.describe(r, {.role = tk::Role::label, .label = std::string(text)});
}

namespace {

struct Entry {
  std::string_view name;
  void (*draw)(Page&);
};
// parse() checks `--page` against this table and Gallery::ui() draws from it, so a new page needs
// a row here besides its declaration.
constexpr Entry kPages[] = {{"surfaces", surfaces},  {"ids", ids},
                            {"focus", focus},        {"edit", edit_page},
                            {"fields", fields_page}, {"scrolltext", scrolltext_page}};

// The running window's app. It owns what must last from frame to frame: the options, the images
// and the page's state, which each frame's Page only refers to.
class Gallery : public tk::App {
 public:
  Gallery(Options options, tk::Context& ctx) : options_(std::move(options)), images_(ctx) {}

  void ui(tk::Ui& ui) override {
    scale::keys(ui);
    // The window's inner rectangle may not be known yet; the requested size stands in for it.
    const tk::Rect inner = ui.info().inner_rect.value_or(tk::Rect{{}, options_.size});
    const float w = inner.width(), h = inner.height();
    winui::solid(ui, {{0, 0}, {w, h}}, winui::look().palette()[palette::Role::window]);
    // Waits for a frame that knows the inner rectangle, then fits once. Without `fitted_` every
    // later frame would resize the window again.
    if (options_.fit && ui.info().inner_rect && !fitted_) {
      fitted_ = true;
      scale::fit_window(ui, 600, 300);
    }
    {
      // The block ends the surface before the zoom note is made, so only the page is drawn inside
      // it.
      auto surface = winui::Surface::enter_if(options_.rtl, 0, w);
      Page page{ui, state_, options_, images_, w, h};
      for (const Entry& e : kPages)
        if (e.name == options_.page) e.draw(page);
    }
    note(ui, "zoom",
         "zoom " + std::to_string(scale::of_zoom(ui.context().zoom())) + " changes " +
             std::to_string(ui.context().zoom_changes()));
    // With `--frames 0` the close is asked for in the first frame, since any frame number
    // satisfies the comparison.
    if (options_.frames && ui.frame_number() >= *options_.frames) ui.command(tk::cmd::Close{});
  }

 private:
  Options options_;
  tk::Images images_;
  State state_;
  bool fitted_ = false;
};

// Splits at the first 'x': "400x300" gives 400 and 300. A missing side, as in "x300" or "400x",
// fails to parse and gives none, as does a zero or negative side.
std::optional<tk::Vec2> parse_size(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  float w = 0, h = 0;
  const auto a = std::from_chars(text.data(), text.data() + x, w);
  const auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  if (a.ec != std::errc() || b.ec != std::errc() || w <= 0 || h <= 0) return std::nullopt;
  return tk::Vec2{w, h};
}

// Reads the flags from left to right and stops at the first error. A repeated flag overwrites the
// earlier value.
std::expected<Options, std::string> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Takes the next argument whatever it looks like and moves `i` past it, so call it once per
    // flag. "--page --dark" makes "--dark" the page name, which the check at the end refuses.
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
               flag == "--frames") {
      const auto v = value();
      if (!v) return std::unexpected(std::string(flag) + " needs a value");
      if (flag == "--page") o.page = *v;
      if (flag == "--theme") o.theme = *v;
      if (flag == "--zoom" || flag == "--frames") {
        std::uint64_t n = 0;
        const auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        // The whole text must be digits: "12a" stops before the end, and "" and "-1" do not parse.
        // The bound on zoom keeps the cast below from wrapping, where 65536 would become 0.
        if (ec != std::errc() || p != v->data() + v->size() || (flag == "--zoom" && n > 65535))
          return std::unexpected(std::string(flag) + " needs a whole number");
        if (flag == "--zoom") o.zoom = static_cast<std::uint16_t>(n);
        if (flag == "--frames") o.frames = n;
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
  // Checked after the loop, so the default page and the last `--page` given pass the same test.
  // The theme's name is looked up in main().
  bool known = false;
  for (const Entry& e : kPages)
    known = known || e.name == o.page;
  if (!known) return std::unexpected("unknown page " + o.page);
  return o;
}

}  // namespace
}  // namespace gallery

// Exit status 2 means a bad option or theme, 3 that the toolkit's run failed, and 0 that it ended
// normally.
int main(int argc, char** argv) {
  auto options = gallery::parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "winui-gallery: %s\n", options.error().c_str());
    return 2;
  }
  const auto* theme = options->theme == "classic"
                          ? &skerrydownloadmanager::palette::classic()
                          : skerrydownloadmanager::palette::builtin(options->theme);
  if (!theme) {
    std::fprintf(stderr, "winui-gallery: unknown theme %s\n", options->theme.c_str());
    return 2;
  }
  // The theme and the dark flag are set before the run starts, because the first frame already
  // paints with the palette.
  skerrydownloadmanager::theme::set(*theme);
  skerrydownloadmanager::theme::DARK = options->dark;
  tk::RunOptions run;
  run.root = tk::window_builder()
                 .with_title("winui-gallery")
                 .with_position({0, 0})
                 .with_inner_size(options->size);
  auto result = tk::run(
      run, [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
        // The scale is started on the context before the app exists, at 100 percent unless
        // `--zoom` was given. Capturing by reference works since `options` lives in main() until
        // the run returns.
        gallery::scale::start(cc.context, gallery::scale::startup(options->zoom.value_or(100)));
        return std::make_unique<gallery::Gallery>(*options, cc.context);
      });
  if (!result) {
    std::fprintf(stderr, "winui-gallery: %s\n", result.error().c_str());
    return 3;
  }
  return 0;
}
