/*
 * Runs a small toolkit window that prints the look as it changes, so that another process can
 * follow it on standard output. `run_window` reads the flags, makes a theme current and hands a
 * `Probe` to the toolkit. The probe's `logic` takes in changes and prints them, and its `ui` fills
 * the background with the current window colour.
 */
#include "window.hpp"

#include <imgui.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "jvr_toolkit/host.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/update.hpp"

namespace theme_probe {
namespace {

namespace palette = skerrydownloadmanager::palette;
namespace theme = skerrydownloadmanager::theme;

class Probe : public tk::App {
 public:
  Probe(bool dark_mode_support, bool always_dark)
      : dark_mode_support_(dark_mode_support), always_dark_(always_dark) {}

  void logic(tk::Context& ctx) override {
    // Must come before the checks below, which read the state this step may have switched.
    const auto followed = theme::update(ctx, dark_mode_support_, always_dark_);
    if (followed.themes) {
      std::string line = "themes";
      for (const auto& e : *followed.themes)
        line += " " + e.id;
      std::printf("%s\n", line.c_str());
    }
    // `dark_` starts empty, so the first pass prints a line even when the look is light.
    if (const bool dark = theme::dark(); dark != dark_) {
      dark_ = dark;
      std::printf("dark %d\n", dark ? 1 : 0);
    }
    // Comparing addresses is enough because themes made current are never freed, so an address is
    // not reused for another theme.
    if (const palette::Theme* t = &theme::current(); t != theme_) {
      theme_ = t;
      std::printf("theme %s\n", t->id.c_str());
    }
  }

  void ui(tk::Ui& ui) override {
    const palette::Colour c = theme::colors()[palette::Role::window];
    if (ImDrawList* p = ui.painter(tk::Layer::Background))
      p->AddRectFilled(ImVec2(0, 0), ImVec2(10000, 10000), IM_COL32(c.r, c.g, c.b, c.a));
  }

 private:
  bool dark_mode_support_;
  bool always_dark_;
  std::optional<bool> dark_;
  const palette::Theme* theme_ = nullptr;
};

}  // namespace

int run_window(int argc, char** argv) {
  // Standard output to a pipe is normally fully buffered; line buffering lets a reader see each
  // change at once. It has to be set before anything is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bool support = false, always = false;
  // The caller passes the arguments after `--window`, so index 0 is already a flag.
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--dark-mode-support") {
      support = true;
    } else if (a == "--always-dark") {
      always = true;
    } else {
      std::fprintf(stderr, "theme-probe: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  tk::RunOptions options;
  options.root = tk::window_builder()
                     .with_title("theme-probe")
                     .with_position({40, 40})
                     .with_inner_size({320, 240});
  // The view need not end in a null character, so its length is passed as the precision.
  options.log = [](tk::LogLevel, std::string_view text) {
    std::printf("log %.*s\n", static_cast<int>(text.size()), text.data());
  };
  auto result =
      tk::run(options,
              [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
                // The theme is selected first because `apply` copies whichever theme is current.
                theme::select(theme::startup_id(""), cc.context);
                theme::apply(cc.context);
                theme::apply_mode(cc.context);
                return std::make_unique<Probe>(support, always);
              });
  if (!result) {
    std::fprintf(stderr, "theme-probe: %s\n", result.error().c_str());
    return 3;
  }
  return 0;
}

}  // namespace theme_probe
