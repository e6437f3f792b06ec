#include "main_window.hpp"

#include <cstdlib>
#include <set>
#include <thread>

#include "desktop.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/renderer/live.hpp"
#include "skerrydownloadmanager/renderer/restart.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/win32/find_window.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::windowed {
namespace {

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::app");
}

// Each frame is the controller's tick, then the main window's UI hook.
class MainWindow final : public tk::App {
 public:
  MainWindow(std::unique_ptr<app::App> app, bool maximized)
      : app_(std::move(app)), maximize_(maximized) {
    renderer::set_final_save([this] { (void)app_->shut_down(); });
  }
  ~MainWindow() override {
    renderer::set_final_save({});
    if (auto failure = app_->shut_down()) log().error("the list wasn't saved: {}", *failure);
  }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void frame_begin(tk::Context& ctx) override { renderer::frame_begin(ctx); }
  void logic(tk::Context& ctx) override {
    renderer::own_work_begin();
    app_->tick(ctx);
    renderer::own_work_end();
  }
  void ui(tk::Ui& ui) override {
    if (std::exchange(maximize_, false)) ui.command(tk::cmd::Maximize{});
    app_->paint_frame(ui);
    // The frame clears the repaints asked for before it, the tick's among them: the next tick
    // is asked for here, so running downloads move on screen without any input.
    ui.context().request_repaint(tk::Context::root_id(), app_->next_frame_in());
    if (app_->frames.quitting) ui.command(tk::cmd::Close{});
  }
  void frame_done(tk::Context& ctx) override {
    renderer::frame_done(ctx);
    if (offscreen()) win32::keep_from_foreground(ctx);
  }

 private:
  std::unique_ptr<app::App> app_;
  bool maximize_;
};

// JVR_TEST_SLOW_START: building the controller takes that many milliseconds longer.
void slow_start_test() {
  if (!offscreen()) return;
  const char* text = std::getenv("JVR_TEST_SLOW_START");
  const auto ms = text ? renderer::unsigned_of(text) : std::nullopt;
  if (!ms) return;
  log().info("testing: making the app {} ms slower", *ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(*ms));
}

// JVR_TEST_MIRROR=1, in a test build: the dialog windows are laid out right to left in the
// chosen language, so that checks see them mirrored before a right-to-left catalog ships.
void mirror_test() {
#ifdef JVR_TEST_HOOKS
  const char* value = std::getenv("JVR_TEST_MIRROR");
  if (!value || std::string_view(value) != "1") return;
  log().info("testing: the dialog windows are mirrored");
  winui::force_interface(winui::Interface{i18n::code(), true});
#endif
}

}  // namespace

std::expected<std::unique_ptr<tk::App>, std::string> make_main_window(
    tk::CreationContext& cc, std::optional<Inputs>& inputs) {
  if (!inputs) return std::unexpected(std::string("the app was already made"));
  Inputs in = std::move(*inputs);
  inputs.reset();
  if (cc.root_window != 0) win32::set_main_window(cc.root_window);
  scale::start(cc.context, in.scale);
  {
    std::lock_guard guard(in.cell->lock);
    in.cell->repaint = cc.context.repaint_handle();
  }
  // Problems of the chosen theme are logged by the choice itself.
  (void)theme::select(theme::startup_id(in.loaded.settings.theme), cc.context);
  theme::apply(cc.context);
  // The edit boxes' right-click menus are the program's own popup menus.
  winui::use_popup_menus();
  const bool smooth = in.loaded.settings.smooth_text;
  slow_start_test();
  // The host owns the context and outlives the window's controller.
  std::shared_ptr<tk::Context> context(std::shared_ptr<void>{}, &cc.context);
  auto controller =
      app::App::make(std::move(context), std::move(in.runtime), std::move(in.incoming),
                     std::move(in.sink), std::move(in.loaded), in.hidden ? 1 : 0);
  connect_desktop(cc.context, *controller);
  controller->list_theme_files();
  // The controller chose the language; the fonts follow it.
  const std::string code = i18n::code();
  mirror_test();
  theme::set_font_log([](theme::FontLogLevel level, std::string_view text) {
    if (level == theme::FontLogLevel::Warning)
      log().warn("{}", text);
    else
      log().info("{}", text);
  });
  theme::add_script_fallback(cc.context);
  theme::load_fonts_for(cc.context, code, false);
  theme::classic_text_for(cc.context, code, smooth, i18n::rtl());
  return std::make_unique<MainWindow>(std::move(controller), in.maximized);
}

}  // namespace skerrydownloadmanager::windowed
