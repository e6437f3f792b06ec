// A test program that shows the gallery's "fonts" and "text" pages in a window:
//   winui-text-gallery --page fonts|text [--frames N] [--dark] [--rtl] [--hold]
// It draws N frames once every font provider has settled, then exits; with --hold it prints
// "ready" and stays open until it is told to close (a terminal interrupt or SIGTERM), so a
// test can take the window's picture. Font and audit lines go to standard error.

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
  float zoom = 1;  // JVR_ZOOM
};

class Gallery : public tk::App {
 public:
  Gallery(tk::Context& ctx, Options o) : options_(std::move(o)) {
    if (options_.rtl) sdm::winui::force_interface(sdm::winui::Interface{"he", true});
    const auto lang = sdm::winui::interface_language();
    sdm::theme::add_script_fallback(ctx);
    sdm::theme::load_fonts_for(ctx, lang.code, false);
    sdm::theme::classic_text_for(ctx, lang.code, false, lang.rtl);
    tk::text::TextLayer::of(ctx).set_pixels_per_point(options_.zoom);
  }

  void ui(tk::Ui& ui) override {
    const tk::Rect all{{0, 0}, {float(kWidth), float(kHeight)}};
    sdm::winui::Painter p{ui, tk::Layer::Middle, all, std::nullopt};
    if (options_.rtl) p.mirror = all.min.x + all.max.x;
    ImDrawList* list = p.list();
    const int first_vertex = list ? list->VtxBuffer.Size : 0;
    const int first_command = list ? list->CmdBuffer.Size - 1 : 0;
    if (options_.page == "text")
      sdm::winui::text_page(p, options_.dark);
    else
      sdm::winui::fonts_page(p, options_.dark);
    if (list && options_.zoom != 1) zoom(*list, first_vertex, first_command);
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
  // The page is laid out in points; the window's draw list is in pixels. The text layer
  // already rasterizes at the zoomed size, so scaling the page's vertices and clips makes it
  // a zoomed window.
  void zoom(ImDrawList& list, int first_vertex, int first_command) const {
    const float z = options_.zoom;
    for (int i = first_vertex; i < list.VtxBuffer.Size; ++i)
      list.VtxBuffer[i].pos = ImVec2(list.VtxBuffer[i].pos.x * z, list.VtxBuffer[i].pos.y * z);
    for (int i = std::max(first_command, 0); i < list.CmdBuffer.Size; ++i) {
      ImVec4& c = list.CmdBuffer[i].ClipRect;
      c = ImVec4(c.x * z, c.y * z, c.z * z, c.w * z);
    }
  }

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
  if (const char* z = std::getenv("JVR_ZOOM")) {
    const float zoom = std::strtof(z, nullptr);
    if (zoom >= 0.5f && zoom <= 4) o.zoom = zoom;
  }
  tk::RunOptions options;
  options.root.title = "text gallery";
  options.root.inner_size = tk::Vec2{float(kWidth) * o.zoom, float(kHeight) * o.zoom};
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
