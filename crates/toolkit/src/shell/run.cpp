#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <imgui.h>

#include <sys/stat.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "held_events.hpp"
#include "jvr_platform/clipboard_lock.hpp"
#include "jvr_platform/x11_window.hpp"
#include "jvr_toolkit/host.hpp"
#include "jvr_toolkit/test_hooks.hpp"
#include "kiln_tasks/thread.hpp"
#include "shell.hpp"
#include "surface.hpp"

namespace tk {

std::string reset_status() {
  using Fn = GLenum (*)();
  auto fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress("glGetGraphicsResetStatus"));
  if (!fn) fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress("glGetGraphicsResetStatusARB"));
  if (!fn) return "not reported";
  switch (fn()) {
    case GL_NO_ERROR:
      return "no reset";
    case 0x8253:
      return "guilty";
    case 0x8254:
      return "innocent";
    default:
      return "unknown";
  }
}

namespace {

// SDL is brought up and down once per run, whatever way the run leaves.
struct SdlSession {
  bool ok = false;
  SdlSession() {
    SDL_SetHint(SDL_HINT_APP_NAME, "skerrydownloadmanager");
    setenv("SDL_VIDEO_X11_WMCLASS", "skerrydownloadmanager", 0);
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // X's own grab on a press already sends the release to the pressed window; SDL's
    // capture may grab for another of our windows and steal the release.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // On X11 SDL drops a press that comes within 10 ms of the window's focus-in, which is every
    // click that gives a window the focus under a click-to-focus manager: a press is a press.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A window's close request goes to its own pass, which may turn it down; a quit comes only
    // from an interrupt.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    jvr_platform::x11::route_errors();
    ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!ok) return;
    // The program's own drop target feeds drops; SDL's would duplicate them.
    for (Uint32 t : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
      SDL_EventState(t, SDL_DISABLE);
    // The window system's own times of button events: SDL stamps events when it reads them.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  ~SdlSession() {
    if (ok) SDL_Quit();
  }
};

GlReport gl_report() {
  GlReport r;
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  r.version = text(GL_VERSION);
  r.renderer = text(GL_RENDERER);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &r.major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &r.minor);
  int profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  r.es = profile == SDL_GL_CONTEXT_PROFILE_ES;
  // The version string says what the driver gave, which may be above what was asked.
  int major = 0, minor = 0;
  const std::size_t digit = r.version.find_first_of("0123456789");
  if (digit != std::string::npos &&
      std::sscanf(r.version.c_str() + digit, "%d.%d", &major, &minor) == 2)
    r.major = major, r.minor = minor;
  r.es = r.es || r.version.starts_with("OpenGL ES");
  r.reset_status = reset_status();
  return r;
}

std::optional<std::filesystem::path> path_from_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::filesystem::path(v);
}

// The test switches: the dump and the screenshots after every drawn frame, and the action
// requests appended to a file (watched by a thread that asks for a frame when it grows).
class TestSwitches {
 public:
  explicit TestSwitches(const Context& ctx)
      : dump_(path_from_env("JVR_TEST_A11Y_DUMP")), shot_(path_from_env("JVR_TEST_SHOT")) {
    if (auto actions = path_from_env("JVR_TEST_A11Y_ACTIONS")) {
      actions_.emplace(*actions);
      auto watch = [path = *actions, repaint = ctx.repaint_handle()](std::stop_token stop) {
        off_t seen = -1;
        while (!stop.stop_requested()) {
          struct stat st {};
          const off_t size = ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
          if (size != seen) repaint.request();
          seen = size;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      };
      // Without the watch an action waits for a frame asked for otherwise.
      watcher_ = kiln_tasks::start_thread("test actions", ctx.fault_log(), std::move(watch));
    }
  }

  void before_frame(Context& ctx) {
    if (!actions_) return;
    for (const std::string& line : actions_->take()) {
      auto request = parse_action(line);
      auto queued = request ? queue_action(ctx, *request)
                            : std::expected<void, std::string>(std::unexpect, request.error());
      if (!queued) ctx.log(LogLevel::Warning, "test action refused: " + queued.error());
    }
  }
  const std::optional<std::filesystem::path>& shot() const { return shot_; }
  void after_frame(const Context& ctx) {
    if (!dump_) return;
    // Rewriting an unchanged dump on every frame only costs the checks that read it.
    std::string dump = access_dump(ctx, &kept_events_);
    if (dump == last_dump_) return;
    if (auto written = write_and_rename(*dump_, dump); !written)
      ctx.log(LogLevel::Warning, written.error());
    else
      last_dump_ = std::move(dump);
  }

 private:
  std::optional<std::filesystem::path> dump_;
  KeptAnnouncements kept_events_;
  std::optional<std::filesystem::path> shot_;
  std::string last_dump_;
  std::optional<AppendedLines> actions_;
  std::jthread watcher_;
};

class Loop {
 public:
  static constexpr int kMoveLook = 50;  // ms

  Loop(Context& ctx, shell::Shell& shell, App& app, const RunOptions& options, Uint32 wake_event)
      : ctx_(ctx),
        shell_(shell),
        app_(app),
        options_(options),
        wake_event_(wake_event),
        tests_(ctx) {}

  void run() {
    bool need_frame = true;
    while (true) {
      bool key_pressed = false;
      while (!held_.empty() && !shell::HeldEvents::holds_back(held_.front(), key_pressed)) {
        need_frame |= take(held_.front());
        held_.pop_front();
      }
      if (!held_.empty()) need_frame = true;
      // A move held on the bar is looked at again soon, without drawing a frame for it.
      const bool moving = shell_.settle_moves();
      SDL_Event e;
      int timeout = need_frame ? 0 : wait_ms();
      if (moving && (timeout < 0 || timeout > kMoveLook)) timeout = kMoveLook;
      const bool got =
          timeout < 0 ? SDL_WaitEvent(&e) != 0 : SDL_WaitEventTimeout(&e, timeout) != 0;
      if (got) {
        need_frame |= admit(e, key_pressed);
        while (SDL_PollEvent(&e))
          need_frame |= admit(e, key_pressed);
      }
      if (auto at = ctx_.next_repaint(); at && *at <= ctx_.time()) need_frame = true;
      if (!need_frame) continue;
      need_frame = false;
      frame();
      if (root_closing_) return;
    }
  }
  // Why the run ended on its own, when it did: the server gone with no connection to be had.
  std::string take_error() { return std::exchange(error_, {}); }

 private:
  int wait_ms() const {
    auto at = ctx_.next_repaint();
    if (!at) return -1;
    const double left = *at - ctx_.time();
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
  }

  // Several keys read between two frames, as a busy machine delivers them, go one a frame.
  bool admit(const SDL_Event& e, bool& key_pressed) {
    if (!held_.empty() || shell::HeldEvents::holds_back(e, key_pressed)) {
      held_.push_back(e);
      return true;
    }
    return take(e);
  }

  bool take(const SDL_Event& e) {
    if (e.type == wake_event_) {
      const auto after = static_cast<std::intptr_t>(reinterpret_cast<std::intptr_t>(e.user.data1));
      if (after <= 0) return true;
      ctx_.request_repaint(Context::root_id(), std::chrono::milliseconds(after));
      return false;
    }
    // An interrupt from the terminal: the root is asked to close, as by its close button.
    if (e.type == SDL_QUIT) {
      shell_.root().close_requested = true;
      shell_.root().ending = true;
      interrupted_ = true;
      return true;
    }
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_MOVED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
        shell_.route(e);
        return true;
      }
    }
    return shell_.route(e);
  }

  void frame() {
    // A connection the server closed is replaced before anything is asked of its windows.
    if (shell_.connection_lost()) {
      held_.clear();
      if (auto again = shell_.reconnect(); !again) {
        error_ = "the X server went away: " + again.error();
        root_closing_ = true;
        return;
      }
      SDL_StartTextInput();
    }
    tests_.before_frame(ctx_);
    shell_.upload_textures();
    app_.frame_begin(ctx_);
    app_.logic(ctx_);
    bool close = false;
    ctx_.run_frame(&shell_, options_.root, [&](Ui& ui) {
      app_.ui(ui);
      close = ui.close_requested();
    });
    shell_.render_shown(tests_.shot());
    tests_.after_frame(ctx_);
    if (auto text = ctx_.take_copied_text()) unsent_copy_ = std::move(text);
    if (unsent_copy_) {
      // The clipboard reader takes the same lock, so a read never races this write. A copy
      // made while a read holds it waits for the next try instead of being lost.
      if (auto held = jvr_platform::clipboard_lock(); held.owns_lock()) {
        SDL_SetClipboardText(unsent_copy_->c_str());
        unsent_copy_.reset();
      } else {
        ctx_.request_repaint(Context::root_id(), std::chrono::milliseconds(20));
      }
    }
    app_.frame_done(ctx_);
    // A close asked of the root by the window manager or by a Close command ends the run,
    // unless the window turned it down; an interrupt always does.
    root_closing_ = close || interrupted_ || shell_.root().close_requested;
  }

  Context& ctx_;
  shell::Shell& shell_;
  App& app_;
  const RunOptions& options_;
  Uint32 wake_event_;
  TestSwitches tests_;
  shell::HeldEvents held_;
  std::optional<std::string> unsent_copy_;
  bool root_closing_ = false;
  bool interrupted_ = false;
  std::string error_;
};

}  // namespace

std::expected<void, std::string> run(RunOptions options, MakeApp make_app) {
  SdlSession sdl;
  if (!sdl.ok) return std::unexpected(std::string("could not start SDL: ") + SDL_GetError());
  auto surface =
      shell::make_surface(options.root, shell::GlVersion{options.gl_major, options.gl_minor});
  if (!surface) return std::unexpected(surface.error());
  const GlReport report = gl_report();

  std::expected<void, std::string> result;
  {
    Context ctx(options.log);
    ctx.log(LogLevel::Info, "OpenGL " + report.version + " on " + report.renderer +
                                ", reset status: " + report.reset_status);
    surface->root->attach_gl(surface->gl);
    shell::Shell shell(ctx, std::move(*surface),
                       shell::GlVersion{options.gl_major, options.gl_minor});
    shell.root().make_current();
    const Uint32 wake_event = SDL_RegisterEvents(1);
    ctx.set_waker([wake_event](std::chrono::milliseconds after) {
      SDL_Event e{};
      e.type = wake_event;
      e.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(after.count()));
      SDL_PushEvent(&e);
    });
    CreationContext cc{ctx, report, shell.root().x11_window()};
    auto made = make_app(cc);
    if (made) {
      std::unique_ptr<App> app = std::move(*made);
      SDL_StartTextInput();
      Loop loop(ctx, shell, *app, options, wake_event);
      loop.run();
      if (auto lost = loop.take_error(); !lost.empty()) result = std::unexpected(std::move(lost));
      // Threads may still hold repaint handles; from here on they do nothing.
      ctx.cut_off_waker();
      app.reset();
    } else {
      ctx.cut_off_waker();
      result = std::unexpected(made.error());
    }
  }
  return result;
}

}  // namespace tk
