// A test program that shows the gallery's "fonts" and "text" pages in a window:
//   winui-text-gallery --page fonts|text [--frames N] [--dark] [--rtl] [--hold]
// It draws N frames once every font provider has settled, then exits; with --hold it prints
// "ready" and stays open until it is told to close (a terminal interrupt or SIGTERM), so a
// test can take the window's picture. Font and audit lines go to standard error.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "jvr_toolkit/host.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/text_pages.hpp"

namespace {

namespace sdm = skerrydownloadmanager;

constexpr int kWidth = 640;
constexpr int kHeight = 240;

struct Options {
  std::string page = "fonts";
  int frames = 3;
  bool dark = false;
  bool rtl = false;
  bool hold = false;
};

class Gallery : public tk::App {
 public:
  Gallery(tk::Context& ctx, Options o) : options_(std::move(o)) {
    if (options_.rtl) sdm::winui::force_interface(sdm::winui::Interface{"he", true});
    const auto lang = sdm::winui::interface_language();
    sdm::theme::add_script_fallback(ctx);
    sdm::theme::load_fonts_for(ctx, lang.code, false);
  }

  void ui(tk::Ui& ui) override {
    const tk::Rect all{{0, 0}, {float(kWidth), float(kHeight)}};
    sdm::winui::Painter p{ui, tk::Layer::Middle, all, std::nullopt};
    if (options_.rtl) p.mirror = all.min.x + all.max.x;
    if (options_.page == "text")
      sdm::winui::text_page(p, options_.dark);
    else
      sdm::winui::fonts_page(p, options_.dark);
    // Frames count once no provider waits for a font list and the atlas is on the screen.
    if (tk::text::TextLayer::of(ui.context()).settled()) ++settled_frames_;
    if (settled_frames_ <= options_.frames) {
      ui.request_repaint();
    } else if (!options_.hold) {
      ui.command(tk::cmd::Close{});
    } else if (!told_) {
      told_ = true;
      std::cout << "ready" << std::endl;
    }
  }

 private:
  Options options_;
  int settled_frames_ = 0;
  bool told_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--page" && i + 1 < argc)
      o.page = argv[++i];
    else if (a == "--frames" && i + 1 < argc)
      o.frames = std::max(1, std::atoi(argv[++i]));
    else if (a == "--hold")
      o.hold = true;
    else if (a == "--dark")
      o.dark = true;
    else if (a == "--rtl")
      o.rtl = true;
    else {
      std::cerr << "usage: winui-text-gallery --page fonts|text [--frames N] [--dark] [--rtl] "
                   "[--hold]\n";
      return 2;
    }
  }
  tk::RunOptions options;
  options.root.title = "text gallery";
  options.root.inner_size = tk::Vec2{float(kWidth), float(kHeight)};
  options.root.resizable = false;
  options.log = [](tk::LogLevel, std::string_view line) { std::cerr << line << '\n'; };
  auto done =
      tk::run(options,
              [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
                return std::make_unique<Gallery>(cc.context, o);
              });
  if (!done) {
    std::cerr << "winui-text-gallery: " << done.error() << '\n';
    return 1;
  }
  return 0;
}
