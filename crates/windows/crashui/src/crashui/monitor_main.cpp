// The crash monitor process: its start, the decision on what an incident leaves behind, and
// the report window opened in the program's language, size, theme and drawing way.
#include <chrono>
#include <cstdlib>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/serve.hpp"
#include "jvr_platform/makers_site.hpp"
#include "skerrydownloadmanager/crashui/monitor.hpp"
#include "skerrydownloadmanager/crashui/report_window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"

namespace skerrydownloadmanager::crashui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Handed to the log flush that ends monitor_main.
constexpr auto kLogFlush = 2s;

// What the window takes of the program's settings.
struct Looks {
  // Factor on the window's design size: 1 leaves 620 x 540 as it is.
  float zoom = 1;
  std::string theme;
  bool dark = false;
  bool smooth = true;
};

tk::ViewportBuilder window_options(float zoom) {
  tk::ViewportBuilder b = tk::window_builder();
  b.title = i18n::os_text(i18n::t(kReportTitle));
  b.inner_size = tk::Vec2{620 * zoom, 540 * zoom};
  // A window of one size: the window manager offers no maximize for it.
  b.resizable = false;
  // Off screen, the window takes no activation and no taskbar entry, and it is placed at the
  // position the test mode gives.
  if (offscreen()) {
    b.activate_on_show = false;
    b.taskbar = false;
    const Position at = offscreen_at();
    b.position = tk::Pos2{at.x, at.y};
  }
  return b;
}

// Weighs the saved renderer setting, the JVR_RENDERER variable and the ways of drawing marked as
// suspect in the data folder. An unset variable is passed on as nullopt, since getenv returns null
// for it and a string_view can't be made from null.
renderer::Plan drawing_plan(const store::Loaded& loaded, const fs::path& data) {
  const char* variable = std::getenv("JVR_RENDERER");
  const auto override_text =
      renderer::overridden({}, variable ? std::optional<std::string_view>(variable) : std::nullopt);
  const renderer::Known known{renderer::suspect(renderer::Marked::hardware, data),
                              renderer::suspect(renderer::Marked::warp, data),
                              renderer::suspect(renderer::Marked::opengl, data)};
  renderer::Plan plan = renderer::plan(loaded.settings.renderer, override_text, known, offscreen());
  // The monitor's tries leave no markers and no failure files behind.
  plan.watched.clear();
  return plan;
}

// Loads the settings afresh from the store, since this is a process of its own, then hands the
// incident to the window through the callback given to renderer::run.
std::expected<void, std::string> open_window(const jvr_crash::MonitorArgs& args,
                                             jvr_crash::monitor::Receiver events,
                                             jvr_crash::monitor::Incident incident) {
  const store::Loaded loaded = store::load();
  const auto& settings = loaded.settings;
  // Must come before window_options, which translates the title.
  i18n::set_lang(settings.language);
  const Looks looks{scale::startup(settings.interface_size), settings.theme,
                    theme::wanted(settings.dark_mode_support, settings.always_dark, false),
                    settings.smooth_text};
  tk::RunOptions options;
  options.root = window_options(looks.zoom);
  // Toolkit messages go to a logger name of their own. Warnings keep their level and every other
  // level is written as info.
  options.log = [](tk::LogLevel level, std::string_view text) {
    auto& toolkit = jvr_crash::logs::logger("skerrydownloadmanager::toolkit");
    if (level == tk::LogLevel::Warning)
      toolkit.warn("{}", text);
    else
      toolkit.info("{}", text);
  };
  // Held in an optional because the callback below can give the incident away only once. The notes
  // and the dump path are moved out of `incident`, which is not used after this. A web site in the
  // settings comes before the makers' site.
  std::optional<Incident> window_in(
      Incident{std::move(events), std::move(incident.notes), incident.kind,
               std::move(incident.dump), args.data, args.parent,
               settings.web_site.value_or(jvr_platform::makers_site().value_or(""))});
  return renderer::run(
      drawing_plan(loaded, args.data), std::move(options),
      [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
        // A further call of the callback finds no incident left and gets an error instead of a
        // window with an empty one.
        if (!window_in) return std::unexpected(std::string("the window was already made"));
        scale::start(cc.context, looks.zoom);
        (void)theme::select(theme::startup_id(looks.theme), cc.context);
        theme::DARK.store(looks.dark);
        theme::apply(cc.context);
        winui::use_popup_menus();
        const std::string code = i18n::code();
        theme::add_script_fallback(cc.context);
        theme::load_fonts_for(cc.context, code, false);
        theme::classic_text_for(cc.context, code, looks.smooth, i18n::rtl());
        Incident taken = std::move(*window_in);
        // A moved-from optional still counts as holding a value, so without the reset the check at
        // the top would let a second call through.
        window_in.reset();
        return report_window(cc, std::move(taken));
      });
}

}  // namespace

// Start, decide, show, flush, in this order. `decide` reads the same receiver that the window then
// takes over, so events arriving later reach the window. With no incident no window opens and the
// result stays a success.
std::expected<void, std::string> monitor_main(const jvr_crash::MonitorArgs& args) {
  jvr_crash::monitor::Receiver events = jvr_crash::monitor::start(args);
  jvr_crash::monitor::Decision decision = jvr_crash::monitor::decide(events, args.data);
  std::expected<void, std::string> result;
  if (decision.incident)
    result = open_window(args, std::move(events), std::move(*decision.incident));
  // Reached with or without a window, and also when the window failed to open, so the log is
  // flushed on each of these paths.
  jvr_crash::logs::flush(kLogFlush);
  return result;
}

// The report window asks this in each frame it draws, so its heading and its restart button follow
// the program's state.
bool alive(std::uint32_t pid) {
  return jvr_crash::monitor::alive(pid);
}

}  // namespace skerrydownloadmanager::crashui
