// Test-only: the notification-area icon in the X tray beside a small root window, its menu
// in the program's popup menu and its tooltip in a popup of ours. Prints the icon's log lines,
// "toggle", "menu X Y" and "chosen NAME", one a line. Lines on standard input: "limiter off",
// "tooltip TEXT".
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "jvr_platform/tray.hpp"
#include "jvr_toolkit/host.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/tray/popup.hpp"

namespace {

namespace tray = skerrydownloadmanager::tray;
namespace ptray = jvr_platform::tray;

void say(std::string_view line) {
  std::printf("%.*s\n", int(line.size()), line.data());
  std::fflush(stdout);
}

// Lines read on another thread, taken by the frame.
struct Commands {
  std::mutex mutex;
  std::vector<std::string> lines;
};

class Demo : public tk::App {
 public:
  Demo(tk::Context& ctx, std::shared_ptr<Commands> commands)
      : commands_(std::move(commands)),
        icon_({.session_bus = "unix:path=/nonexistent/bus",  // the X tray, whatever the bus has
               .image = {2, 2, std::vector<std::uint8_t>(16, 200)},
               .tooltip = tooltip_,
               .pass = [h = ctx.repaint_handle()] { h.request(); },
               .log = [](jvr_platform::LogLevel, std::string_view line) { say(line); }}) {
    skerrydownloadmanager::theme::add_script_fallback(ctx);
    skerrydownloadmanager::theme::load_fonts_for(ctx, "en", false);
    skerrydownloadmanager::theme::classic_text_for(ctx, "en", false, false);
  }

  void ui(tk::Ui& ui) override {
    run_commands();
    for (const ptray::IconEvent& e : icon_.take_events()) {
      if (std::holds_alternative<ptray::Toggle>(e)) say("toggle");
      if (const auto* m = std::get_if<ptray::MenuAt>(&e)) {
        say("menu " + std::to_string(m->x) + " " + std::to_string(m->y));
        popup_.open_at(m->x, m->y);
      }
    }
    if (popup_.is_open()) {
      if (const auto cmd = popup_.show(ui, menu_)) say("chosen " + cmd->debug());
    } else if (const auto at = icon_.hover()) {
      tray::show_tooltip(ui, *at, tooltip_);
    }
    // The icon's answers come from its thread; the popups need frames while they show.
    ui.request_repaint(std::chrono::milliseconds(100));
  }

 private:
  void run_commands() {
    std::vector<std::string> lines;
    {
      std::lock_guard lock(commands_->mutex);
      lines.swap(commands_->lines);
    }
    for (const std::string& line : lines) {
      if (line == "limiter off") menu_.set_limiter(false);
      if (line.starts_with("tooltip ")) {
        tooltip_ = line.substr(8);
        while (!icon_.set_tooltip(tooltip_)) {
        }
      }
      say("done " + line);
    }
  }

  std::shared_ptr<Commands> commands_;
  std::string tooltip_ = "Skerry Download Manager 1.0.10";
  tray::Menu menu_{true};
  tray::MenuPopup popup_;
  ptray::TrayIcon icon_;
};

}  // namespace

int main() {
  skerrydownloadmanager::theme::set(skerrydownloadmanager::palette::classic());
  auto commands = std::make_shared<Commands>();
  tk::RunOptions options;
  options.root = tk::window_builder()
                     .with_title("tray demo")
                     .with_position({20, 20})
                     .with_inner_size({160, 100});
  auto result =
      tk::run(options,
              [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
                std::thread([commands, h = cc.context.repaint_handle()] {
                  std::string line;
                  while (std::getline(std::cin, line)) {
                    {
                      std::lock_guard lock(commands->mutex);
                      commands->lines.push_back(line);
                    }
                    h.request();
                  }
                }).detach();
                return std::make_unique<Demo>(cc.context, commands);
              });
  if (!result) {
    std::fprintf(stderr, "tray-demo: %s\n", result.error().c_str());
    return 3;
  }
  return 0;
}
