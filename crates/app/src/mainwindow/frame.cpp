// The per-frame UI hook: what runs once per frame around the drawing of the main window, in a
// fixed order.
#include <cmath>
#include <limits>
#include <variant>

#include "app/core/app_log.hpp"
#include "caption.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_toolkit/images.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/droptarget/drop_target.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/theme/apply.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/update.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "window_state.hpp"

namespace skerrydownloadmanager::mainwindow {

// Destroying or assigning a state deletes the Images and the DropTarget it owns, which needs their
// complete types; both headers are included above.
State::State() = default;
State::~State() = default;
State::State(State&&) noexcept = default;
State& State::operator=(State&&) noexcept = default;

}  // namespace skerrydownloadmanager::mainwindow

namespace skerrydownloadmanager::app {
namespace {

using palette::Role;

constexpr float kMinWidth = 600;
constexpr float kMinHeight = 300;
constexpr float kDropOffset = 90;

}  // namespace

// Settles the zoom, the dialogs' answers, the drops, the settings and the theme before it draws
// the main window, so that the drawing uses this frame's values. Changes to saved settings set
// links.list_dirty instead of being written on the spot.
void App::paint_frame(tk::Ui& ui) {
  mainwindow::State& st = main_state;
  tk::Context& context = ui.context();
  crash::frame_begin();
  crash::window("main");

  // Zoom.
  scale::keys(ui);
  const float z = context.zoom();
  const auto& info = ui.info();
  // A new zoom is stored further down in one frame and fitted in a later one, when it has held and
  // the outer rectangle is known. The fitted flag keeps this to one run for each zoom.
  if (st.zoom == z && !st.fitted && info.outer_rect) {
    st.fitted = true;
    scale::fit_window(ui, kMinWidth, kMinHeight);
  }
  const std::uint16_t percent = scale::of_zoom(z);
  // A test zoom must not replace the interface size the user chose.
  if (!scale::test_zoom() && list.settings.interface_size != percent) {
    list.settings.interface_size = percent;
    links.list_dirty = true;
  }
  if (st.zoom != z) {
    const float old = st.zoom.value_or(z);
    const bool first = !st.zoom;
    st.zoom = z;
    st.fitted = false;
    // The first frame only records the zoom: there is no older one to scale positions from.
    if (!first) {
      log().info("interface size {}%", percent);
      // Positions are in points, so keeping the same place on the screen takes the inverse ratio:
      // going from zoom 1 to 2 gives 0.5, and a stored (400, 300) becomes (200, 150).
      const double r = double(old) / double(z);
      if (list.settings.drop_target_pos)
        list.settings.drop_target_pos = {
            mainwindow::saturate(list.settings.drop_target_pos->first * r),
            mainwindow::saturate(list.settings.drop_target_pos->second * r)};
      if (st.floating_drop) st.floating_drop->rescale(ui, float(r));
    }
  } else if (info.outer_rect) {
    // A frame that changes the zoom skips this, so the rectangle is stored beside a zoom that had
    // already held since the frame before.
    const tk::Rect o = *info.outer_rect;
    ui.memory().set(tk::Id::of("jvr-main-rect"),
                    std::array<float, 5>{o.min.x, o.min.y, o.max.x, o.max.y, z});
  }

  // The file dialogs' answers.
  poll_picks(ui);

  // The posts Click'n'Load received since the last frame.
  cnl_posts(context);

  // The floating drop window, then the main window's own drops.
  if (!list.settings.drop_target) {
    st.floating_drop.reset();
  } else {
    if (!st.floating_drop) {
      // A stored position wins, then a place near the main window's top right corner, then this
      // fixed one. With a right edge of 1000 and a top of 50, the second gives (910, 140).
      tk::Pos2 at{200, 200};
      if (list.settings.drop_target_pos)
        at = {float(list.settings.drop_target_pos->first),
              float(list.settings.drop_target_pos->second)};
      else if (info.outer_rect)
        at = {info.outer_rect->max.x - kDropOffset, info.outer_rect->min.y + kDropOffset};
      st.floating_drop = std::make_unique<droptarget::DropTarget>(at, app::desktop_log());
    }
    // Links are gathered over the loop and handed on as one batch, so several dropped together do
    // not arrive as separate drops.
    std::vector<std::string> dropped_links;
    for (const droptarget::Event& e : st.floating_drop->show(ui)) {
      if (const auto* link = std::get_if<droptarget::Link>(&e)) {
        dropped_links.push_back(link->text);
      } else if (std::holds_alternative<droptarget::Open>(e)) {
        run(Cmd(Cmd::Kind::ShowMain), std::nullopt, context);
      } else if (const auto* menu = std::get_if<droptarget::Menu>(&e)) {
        drop_target_menu(menu->x, menu->y);
      } else if (const auto* moved = std::get_if<droptarget::Moved>(&e)) {
        list.settings.drop_target_pos = {mainwindow::saturate(moved->x),
                                         mainwindow::saturate(moved->y)};
        links.list_dirty = true;
      }
    }
    if (!dropped_links.empty()) dropped(dropped_links);
  }
  if (auto items_dropped = droptarget::dropped(ui); !items_dropped.empty()) dropped(items_dropped);

  // The language, and the window's state into the settings.
  if (const std::string code = i18n::code(); code != st.language) st.language = code;
  // The mirror calls report whether they changed a setting; a frame without changes leaves the
  // list unmarked and causes no save.
  if (mainwindow::mirror_tree_state(list.settings, main_window.show_categories,
                                    main_window.branches, list.view))
    links.list_dirty = true;
  // The geometry of an offscreen run or under a test zoom must not overwrite the user's stored
  // one.
  if (!offscreen() && !scale::test_zoom()) {
    const mainwindow::Geometry g{info.minimized, info.maximized, info.outer_rect, info.inner_rect,
                                 z};
    if (mainwindow::mirror_geometry(list.settings, st.maximized, g)) links.list_dirty = true;
  }

  // The theme, and the frame's colour after a change.
  crash::step(crash::Step::theme);
  // This comes before the drawing below, which reads its colours from the current theme.
  const theme::Followed followed =
      theme::update(context, list.settings.dark_mode_support, list.settings.always_dark);
  // The last condition covers the first frame, where the mode must be applied even though nothing
  // has changed yet.
  if (followed.dark_changed || followed.theme_applied || !st.title_bar_coloured) {
    crash::step(crash::Step::title_bar);
    theme::apply_mode(context);
    st.title_bar_coloured = true;
  }
  // The floating drop window was shown earlier in this frame, before the new theme; another frame
  // brings it up to date.
  if (followed.theme_applied) ui.request_repaint();

  // The main window in a panel without margins.
  crash::step(crash::Step::main_window);
  const tk::Rect whole = info.inner_rect.value_or(tk::Rect{});
  winui::solid(ui, {{0, 0}, {whole.width(), whole.height()}}, theme::colors()[Role::window]);
  // Must run before paint, which reads the applied caption mode and starts its content 32 points
  // lower under a drawn bar.
  mainwindow::drawn_caption(ui, st);
  paint(ui);
  tray_pass(ui);
  // The dialogs the frame's command asked for.
  crash::step(crash::Step::dialogs);
  // Follows paint, so a dialog asked for by this frame's command starts now; poll_picks takes its
  // answer at the start of a later frame.
  start_picks(ui);

  chrome::tell_screen_readers(ui);
  dialogs(ui);

  crash::frame_end();
}

}  // namespace skerrydownloadmanager::app
