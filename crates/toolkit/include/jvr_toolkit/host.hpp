#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jvr_toolkit/ui.hpp"

namespace tk {

struct RunOptions {
  ViewportBuilder root = window_builder();
  int gl_major = 3;  // the OpenGL version the shared context must offer
  int gl_minor = 0;
  LogSink log;
};

// What the OpenGL driver said when the context was made.
struct GlReport {
  int major = 0;
  int minor = 0;
  bool es = false;
  std::string version;       // GL_VERSION
  std::string renderer;      // GL_RENDERER
  std::string reset_status;  // "no reset", "guilty", "innocent", "unknown" or "not reported"
};

// The shared context's reset status now, as GlReport::reset_status names it; asked on the UI
// thread while a run is on, so that a lost context is seen within a frame.
std::string reset_status();

struct CreationContext {
  Context& context;
  GlReport gl;
  std::uintptr_t root_window = 0;  // the X11 window of the root viewport
};

// The program the host runs: each frame frame_begin, logic, ui (the root pass), frame_done.
class App {
 public:
  virtual ~App() = default;
  virtual void frame_begin(Context&) {}
  virtual void logic(Context&) {}
  virtual void ui(Ui& ui) = 0;
  virtual void frame_done(Context&) {}
};

using MakeApp = std::function<std::expected<std::unique_ptr<App>, std::string>(CreationContext&)>;

// Between the two calls the list's vertices add their colour to what lies below (colours with
// alpha 0 and channels not 0); every other vertex is blended with straight alpha.
void begin_additive(ImDrawList* list);
void end_additive(ImDrawList* list);

// A rectangle of whole pixels on the screen.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const PixelRect&) const = default;
};
// The work area (the screen less its panels) of the monitor nearest to the point, in pixels;
// none when the window system gives no monitor information.
std::optional<PixelRect> work_area(int x, int y);
// Whether the pixel point lies on a monitor; asks the window system also before any run.
bool on_monitor(int x, int y);

// Opens the root window, makes the shared OpenGL context and runs frames until the root
// window is closed. A window or context that cannot be made is an error, never an exit.
std::expected<void, std::string> run(RunOptions options, MakeApp make_app);

}  // namespace tk
