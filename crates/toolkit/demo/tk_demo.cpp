// A test program for the toolkit host: a root window, an immediate viewport and a popup-kind
// viewport, each one clickable area. Every pass prints its events and responses. Lines on
// standard input drive it: "hide" stops showing the two others, "show" shows them again,
// "wake" asks for a frame from another thread, "close" closes the root.
#include <imgui.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "jvr_platform/clipboard.hpp"
#include "jvr_toolkit/clipboard.hpp"
#include "jvr_toolkit/host.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The only state the standard input thread and the passes share. Each field is an atomic of its
// own, so no lock is taken, and both sides hold the struct by shared_ptr because the reader thread
// is detached and may outlast the app.
struct Shared {
  std::atomic<bool> show_others{true};
  std::atomic<bool> close{false};
  // 0 means that no wake is waiting. A second wake before the next pass overwrites the first, so
  // the latency printed is that of the latest one.
  std::atomic<long long> wake_at{0};  // steady ns of the last wake asked by the reader
};

// The branches are chosen at compile time from the variant's held type. An event type added later
// compiles without a branch here and prints as "accessibility", so give it its own line above the
// last else.
std::string describe(const tk::Event& e) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, tk::ev::Key>)
          return std::string("key ") + std::string(x.key.name()) + (x.pressed ? " down" : " up");
        else if constexpr (std::is_same_v<T, tk::ev::Text>)
          return "text \"" + x.text + "\"";
        else if constexpr (std::is_same_v<T, tk::ev::PointerMoved>)
          return "move " + std::to_string(int(x.pos.x)) + "," + std::to_string(int(x.pos.y));
        else if constexpr (std::is_same_v<T, tk::ev::PointerButton>)
          return std::string("button ") + (x.pressed ? "down " : "up ") +
                 std::to_string(int(x.pos.x)) + "," + std::to_string(int(x.pos.y));
        else if constexpr (std::is_same_v<T, tk::ev::PointerGone>)
          return "pointer gone";
        else if constexpr (std::is_same_v<T, tk::ev::Wheel>)
          return "wheel";
        else if constexpr (std::is_same_v<T, tk::ev::Copy>)
          return "copy";
        else if constexpr (std::is_same_v<T, tk::ev::Cut>)
          return "cut";
        else if constexpr (std::is_same_v<T, tk::ev::Paste>)
          return "paste \"" + x.text + "\"";
        else if constexpr (std::is_same_v<T, tk::ev::Focus>)
          return x.focused ? "focus in" : "focus out";
        else if constexpr (std::is_same_v<T, tk::ev::CloseRequested>)
          return "close requested";
        else if constexpr (std::is_same_v<T, tk::ev::Drop>)
          return "drop \"" + x.text + "\"";
        else
          return "accessibility";
      },
      e);
}

// The viewport's one area: the whole window, painted, clickable.
void area(tk::Ui& ui, const char* name, ImU32 colour) {
  std::string line = std::string("pass ") + name + " " + std::to_string(ui.pass_number()) + ":";
  for (const tk::Event& e : ui.events())
    line += " [" + describe(e) + "]";
  // Only the size of the window's inner rectangle is used; the origin is set to 0,0 because the
  // area is laid out in the viewport's own coordinates. Without a known rectangle it falls back to
  // 200 by 100.
  const tk::Rect whole = ui.info().inner_rect
                             ? tk::Rect::from_size({0, 0}, {ui.info().inner_rect->width(),
                                                            ui.info().inner_rect->height()})
                             : tk::Rect::from_size({0, 0}, {200, 100});
  // The viewport's id goes into the area's id, so the same name "area" serves all three viewports.
  tk::Response r = ui.interact(whole, tk::Id::with(ui.viewport_id(), "area"), tk::Sense::clicks());
  // With no draw list the painting is skipped, but the area has already been registered for input
  // and its response is still printed.
  if (ImDrawList* p = ui.painter(tk::Layer::Middle)) {
    // The painted box is 10 points smaller on each side than the clickable area: a 300 by 200
    // window is filled from 10,10 to 290,190, yet a click at 5,5 still counts.
    p->AddRectFilled(ImVec2(10, 10), ImVec2(whole.max.x - 10, whole.max.y - 10), colour);
    p->AddText(ImVec2(16, 16), IM_COL32(255, 255, 255, 255), name);
  }
  if (r.hovered) line += " hovered";
  if (r.pointer_down) line += " down";
  if (r.has_focus) line += " focused";
  std::printf("%s\n", line.c_str());
  if (r.clicked) std::printf("click %s\n", name);
  std::fflush(stdout);
}

class Demo : public tk::App {
 public:
  Demo(std::shared_ptr<Shared> s, double tick) : shared_(std::move(s)), tick_(tick) {}

  void ui(tk::Ui& ui) override {
    ++frames_;
    // Reading and clearing in one exchange means a wake stored by the reader at the same moment is
    // either taken now or left for the next pass, never lost between two steps.
    const long long asked = shared_->wake_at.exchange(0);
    if (asked) {
      // Both readings come from the steady clock, so a change of the system time can't distort the
      // difference. 2500000 ns prints as 2.500 ms.
      const auto ns = Clock::now().time_since_epoch().count() - asked;
      std::printf("wake latency %.3f ms\n", double(ns) / 1e6);
    }
    std::printf("frame %llu\n", static_cast<unsigned long long>(ui.frame_number()));
    area(ui, "root", IM_COL32(40, 90, 160, 255));
    // The image is uploaded through a queue, so the lookup is repeated in each pass until it
    // succeeds; texture_seen_ keeps the message to one line. The 8 by 8 image is drawn 32 points
    // wide and high.
    if (auto tex = ui.context().texture(tk::Id::of("checker"))) {
      if (!texture_seen_) std::printf("texture ready\n");
      texture_seen_ = true;
      if (ImDrawList* p = ui.painter(tk::Layer::Foreground))
        p->AddImage(reinterpret_cast<ImTextureID>(*tex), ImVec2(250, 150), ImVec2(282, 182));
    }
    // Hiding needs no call of its own: a pass that doesn't show the two viewports is all that
    // "hide" does.
    if (shared_->show_others) {
      ui.show_viewport_immediate(tk::Id::of("child"),
                                 tk::window_builder()
                                     .with_title("tk-demo child")
                                     .with_position({420, 60})
                                     .with_inner_size({240, 160}),
                                 [](tk::Ui& c) { area(c, "child", IM_COL32(40, 140, 60, 255)); });
      auto popup = tk::window_builder()
                       .with_title("tk-demo popup")
                       .with_kind(tk::ViewportKind::PopupMenu)
                       .with_position({60, 340})
                       .with_inner_size({200, 100});
      ui.show_viewport_immediate(tk::Id::of("popup"), popup,
                                 [](tk::Ui& p) { area(p, "popup", IM_COL32(160, 60, 40, 255)); });
    }
    if (shared_->close) ui.command(tk::cmd::Close{});
    // With the default tick of 0 the demo asks for no further frame by itself. With --tick 0.5
    // each pass asks for another one half a second later.
    if (tick_ > 0) ui.request_repaint(std::chrono::duration<double>(tick_));
  }

 private:
  std::shared_ptr<Shared> shared_;
  double tick_;
  unsigned long long frames_ = 0;
  bool texture_seen_ = false;
};

// Made off the UI thread, as icon loaders do.
tk::Image checker() {
  tk::Image image{8, 8, std::vector<std::uint8_t>(8 * 8 * 4)};
  for (std::uint32_t i = 0; i < 64; ++i) {
    // Column plus row decides the colour: pixel 1 is column 1, row 0, sum 1, so white; pixel 9 is
    // column 1, row 1, sum 2, so black.
    const std::uint8_t v = ((i % 8) + (i / 8)) % 2 ? 255 : 0;
    image.rgba[i * 4] = image.rgba[i * 4 + 1] = image.rgba[i * 4 + 2] = v;
    image.rgba[i * 4 + 3] = 255;
  }
  return image;
}

// Runs on its own thread until standard input ends or "close" is read. Both arguments are taken by
// value, so nothing here refers to main's locals.
void read_commands(std::shared_ptr<Shared> shared, tk::RepaintHandle repaint) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "hide") shared->show_others = false;
    if (line == "show") shared->show_others = true;
    if (line == "close") shared->close = true;
    if (line == "wake") shared->wake_at = Clock::now().time_since_epoch().count();
    // Asked after the flags are stored, so that the pass it brings about finds them set. An
    // unknown line asks for a frame too.
    repaint.request();
    if (line == "close") return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering lets a program reading the output through a pipe see each line as it is
  // printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  tk::RunOptions options;
  options.root = tk::window_builder().with_title("tk-demo").with_position({60, 60}).with_inner_size(
      {300, 200});
  double tick = 0;
  // Arguments are read as pairs of flag and value. An unknown flag is skipped together with its
  // value, and a last flag without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i], value = argv[i + 1];
    if (flag == "--gl") {
      options.gl_major = std::atoi(argv[i + 1]);
      // "4.5" gives major 4, since atoi stops at the dot, and minor 5 from the text after it; "3"
      // has no dot and gives minor 0.
      const auto dot = value.find('.');
      options.gl_minor = dot == value.npos ? 0 : std::atoi(argv[i + 1] + dot + 1);
    } else if (flag == "--tick") {
      tick = std::atof(argv[i + 1]);
    }
  }
  auto shared = std::make_shared<Shared>();
  // Declared outside the creation callback so that it can still be tried after run() has returned.
  tk::RepaintHandle handle;
  auto result =
      tk::run(options,
              [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
                std::printf("gl %s | %s | reset: %s\n", cc.gl.version.c_str(),
                            cc.gl.renderer.c_str(), cc.gl.reset_status.c_str());
                // Must come before the two lines below that copy the handle; they would otherwise
                // keep the empty one.
                handle = cc.context.repaint_handle();
                cc.context.set_paste_source(tk::clipboard_paste_source());
                jvr_platform::clipboard::set_window([h = handle] { h.request(); });
                // Detached because the thread may be blocked in getline when the window closes,
                // and a join would then hold up the exit until another line came.
                std::thread(read_commands, shared, handle).detach();
                // Joined at once, so the image has been handed to the queue before the app object
                // exists.
                std::thread([queue = cc.context.texture_queue()] {
                  queue->upload(tk::Id::of("checker"), checker());
                }).join();
                return std::make_unique<Demo>(shared, tick);
              });
  // The host has ended: a handle kept past it must do nothing.
  std::thread([handle] { handle.request(); }).join();
  if (!result) {
    std::fprintf(stderr, "tk-demo: %s\n", result.error().c_str());
    return 3;
  }
  std::printf("ended\n");
  return 0;
}
