// The grabber's tree list: package rows with their links under them, ticks, states, and the
// keys and clicks that open packages and tick links.
#include <algorithm>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/check_look.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::grabber {
namespace {

using palette::Role;
constexpr float kRowHeight = 18;

// An ordinary link not yet looked up gives an empty text, and the callers then leave out the
// status and its comma.
std::string state_text(const Link& link) {
  return std::visit(
      [&](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, LinkState::NotLookedUp>) {
          if (link.row.click_n_load) return std::string(i18n::t("Not looked up"));
          if (link.magnet) return std::string(i18n::t("Magnet link"));
          return {};
        } else if constexpr (std::is_same_v<T, LinkState::Checking>) {
          return std::string(i18n::t("Checking..."));
        } else if constexpr (std::is_same_v<T, LinkState::Online>) {
          return std::string(i18n::t("Online"));
        } else if constexpr (std::is_same_v<T, LinkState::Offline>) {
          return kiln_i18n::fill(i18n::t("Offline ({status})"),
                                 {{"status", std::to_string(s.status)}});
        } else if constexpr (std::is_same_v<T, LinkState::NeedsLogin>) {
          return std::string(i18n::t("Needs a login"));
        } else if constexpr (std::is_same_v<T, LinkState::Busy>) {
          return std::string(i18n::t("Busy, try later"));
        } else {
          return s.text;
        }
      },
      link.state.value);
}

Role state_role(const Link& link) {
  if (link.state.is<LinkState::Online>()) return Role::success;
  if (link.state.is<LinkState::Offline>() || link.state.is<LinkState::Failed>()) return Role::error;
  return Role::text_muted;
}

// "(3 files)" or "(3 files, 3.0 GB)".
std::string what_of(const Summary& s) {
  std::string what = i18n::tn(s.shown, "{n} file", "{n} files");
  if (s.size) what += ", " + model::dialog_size(*s.size);
  return "(" + what + ")";
}

}  // namespace

// Draws one frame of the list. The rows are painted from a view made at the start, while clicks
// and keys that open packages or tick whole ones are only noted; they are applied at the very end,
// so no row is painted from a half-changed state.
void Grabber::list(tk::Ui& ui, tk::Rect box) {
  const auto& colours = theme::colors();
  const float x0 = box.min.x, y0 = box.min.y, x1 = box.max.x, y1 = box.max.y;
  winui::Painter p = winui::window_painter(ui);
  winui::solid(ui, box, colours[Role::field_border]);
  winui::solid(ui, {{x0 + 1, y0 + 1}, {x1 - 1, y1 - 1}}, colours[Role::field]);
  winui::solid(ui, {{x0 + 1, y0 + 1}, {x1 - 1, y0 + 21}}, colours[Role::header]);
  winui::fill_l(ui, x0 + 1, y0 + 20, x1 - 2, y0 + 21, colours[Role::header_line]);
  winui::text(p, x0 + 25, y0 + 15, i18n::t("Name"), colours[Role::text]);
  winui::text_right_within(p, x1 - 132, y0 + 15, i18n::t("Size"), colours[Role::text], x0);
  winui::text(p, x1 - 124, y0 + 15, i18n::t("Status"), colours[Role::text]);

  // With no links there are no rows to focus or click, so the hint is all that is drawn and the
  // list state stays untouched.
  if (links.empty()) {
    const std::string_view hint =
        i18n::t("Paste links here (Ctrl+V), or send a page's links from the browser.");
    const float w = winui::text_width_font(ui.context(), winui::tahoma(), hint).x;
    const tk::Rect drawn = winui::text(p, std::round((x0 + x1 - w) / 2), (y0 + 21 + y1) / 2 + 4,
                                       hint, colours[Role::text_muted]);
    winui::readable(ui, drawn, "grabber-hint", hint);
    return;
  }

  // The view's rows hold indices into `packages` and `links`, so neither vector may gain or lose
  // entries while this view is in use.
  const View v = view();
  list_state.name = i18n::t("Links");
  // The text that stands for a whole row, such as "a.zip, 3.0 GB, Online". A size not yet known
  // and an empty state are left out together with their commas.
  const auto label = [&](std::size_t r) {
    const View::Row& row = v.rows[r];
    if (row.package) return packages[row.index].name + " " + what_of(v.summaries[row.index]);
    const Link& link = links[row.index];
    std::string text = link.name;
    if (link.size) text += ", " + model::dialog_size(*link.size);
    if (const std::string state = state_text(link); !state.empty()) text += ", " + state;
    return text;
  };
  const winui::PaintedRows shown_rows =
      winui::painted_rows(ui, {{x0, y0 + 20}, {x1, y1}}, {"row-list", "grabber-list"}, list_state,
                          v.rows.size(), kRowHeight, label);
  // Created on the first frame with links, because it needs the context of a live Ui, and kept for
  // later frames.
  if (!icons) icons = std::make_shared<tk::Images>(ui.context());
  // One slot for each kind of change: if the arrow and a double click both name the same package
  // in one frame, it flips once rather than twice and back.
  std::optional<std::size_t> flip_open;
  std::optional<std::size_t> flip_package;
  std::optional<std::size_t> flip_link;
  // These offsets must match the ones the header texts are drawn with, or the columns and their
  // titles drift apart.
  const float status_x = x1 - 124;
  const float size_right = x1 - 132;
  // Only the rows the list reports as in view are painted; `r` stays an index into all the rows of
  // the view.
  for (std::size_t r = shown_rows.first; r < shown_rows.first + shown_rows.shown; ++r) {
    const View::Row& plan = v.rows[r];
    const tk::Rect row = shown_rows.row(r);
    const float x = row.min.x;
    const bool focused = list_state.selected == r && shown_rows.focused;
    const palette::Colour ink = colours[focused ? Role::selection_text : Role::text];
    if (plan.package) {
      const Package& package = packages[plan.index];
      const Summary& s = v.summaries[plan.index];
      const tk::Response arrow = ui.interact(
          {{x + 6, row.min.y}, {x + 20, row.max.y}},
          tk::Id::with(ui.viewport_id(), "grabber-arrow", plan.index), tk::Sense::clicks_only());
      if (arrow.clicked) flip_open = plan.index;
      winui::tree_expander(p, x + 10, row.min.y + 5, package.open);
      // A local copy, since a package has no tick of its own: the box shows ticked only if every
      // shown link is, and a click is carried to the links through flip_package.
      bool all = s.picked == s.shown;
      if (winui::row_check(ui, p, x + 22, row.min.y + 2, all, label(r),
                           {"grabber-pkg", plan.index}))
        flip_package = plan.index;
      // Drawn over the box when some but not all shown links are ticked, as with 2 of 3.
      if (s.picked > 0 && s.picked < s.shown) winui::row_check_mixed(p, x + 22, row.min.y + 2);
      fileicons::paint_at(ui, *icons, fileicons::What::folder(), x + 41, row.min.y + 1, 16);
      // U+2068 begins a first strong isolate, so a right-to-left name takes its own direction
      // without reordering the text beside it. The limit short of the status column leaves room
      // for the count, which is placed right after the fitted name.
      const tk::Rect name_at =
          winui::fit(p, x + 61, row.min.y + 13, kiln_i18n::wrap(U'\u2068', package.name), ink,
                     status_x - 140, "grabber-pkg-name-" + std::to_string(plan.index));
      const std::string what = what_of(s);
      const tk::Rect what_at =
          winui::text(p, name_at.max.x + 4, row.min.y + 13, what, colours[Role::text_muted]);
      winui::readable(ui, {{x + 61, row.min.y}, {what_at.max.x, row.max.y}},
                      "grabber-pkg-" + std::to_string(plan.index), label(r));
      continue;
    }
    Link& link = links[plan.index];
    // The box works on the link's own tick, so nothing is noted for later. The package's box and
    // count come from summaries made before the click, hence the request for another frame.
    if (winui::row_check(ui, p, x + 40, row.min.y + 2, link.picked, label(r),
                         {"grabber-link", plan.index}))
      ui.request_repaint();
    fileicons::paint_at(ui, *icons, fileicons::What::file(link.name), x + 59, row.min.y + 1, 16);
    const std::string size = link.size ? model::dialog_size(*link.size) : std::string();
    const tk::Rect name_at =
        winui::fit(p, x + 79, row.min.y + 13, kiln_i18n::wrap(U'\u2068', link.name), ink,
                   size_right - 70, "grabber-name-" + std::to_string(plan.index));
    winui::readable(ui, name_at, "grabber-name-" + std::to_string(plan.index), link.name);
    winui::text_right_within(p, size_right, row.min.y + 13, size, ink, x0);
    const std::string state = state_text(link);
    if (!state.empty()) {
      const tk::Rect state_at =
          winui::fit(p, status_x, row.min.y + 13, state, focused ? ink : colours[state_role(link)],
                     row.max.x - 4, "grabber-state-" + std::to_string(plan.index));
      winui::readable(ui, state_at, "grabber-state-" + std::to_string(plan.index), state);
    }
  }

  // Clicks and keys, after the rows.
  if (shown_rows.double_clicked && *shown_rows.double_clicked < v.rows.size()) {
    const View::Row& row = v.rows[*shown_rows.double_clicked];
    if (row.package)
      flip_open = row.index;
    else
      flip_link = row.index;
  }
  // The selection can outlast the rows it pointed to, for example after a package closes, so it is
  // checked against this frame's rows and otherwise counts as no focus.
  const auto focus = list_state.selected && *list_state.selected < v.rows.size()
                         ? std::optional<View::Row>(v.rows[*list_state.selected])
                         : std::nullopt;
  // The inner choice yields one of the two slots itself, which is then assigned: Space on a
  // package flips its links, on a link just that one.
  if (shown_rows.space && focus) (focus->package ? flip_package : flip_link) = focus->index;
  if (shown_rows.focused && focus && focus->package) {
    const bool open = packages[focus->index].open;
    // The arrow key is taken only when it would change something: Right on a closed package, Left
    // on an open one. Otherwise it is left for others to handle.
    if (!open && winui::take_key(ui, tk::Key::ArrowRight)) flip_open = focus->index;
    if (open && winui::take_key(ui, tk::Key::ArrowLeft)) flip_open = focus->index;
  }
  if (shown_rows.focused) {
    // One name per row of the view, in the same order, so the index found is a row number. Links
    // inside closed packages have no row and cannot be found by typing.
    std::vector<std::string> names;
    names.reserve(v.rows.size());
    for (const View::Row& row : v.rows)
      names.push_back(
          kiln_text::ascii_lower(row.package ? packages[row.index].name : links[row.index].name));
    if (const auto found = winui::type_to(ui, "grabber-list", names, list_state.selected)) {
      list_state.selected = *found;
      list_state.reveal = true;
    }
  }
  // The focused row makes its package current.
  if (focus) current = focus->package ? focus->index : links[focus->index].package;

  if (flip_open) {
    packages[*flip_open].open = !packages[*flip_open].open;
    ui.request_repaint();
  }
  if (flip_link) {
    links[*flip_link].picked = !links[*flip_link].picked;
    ui.request_repaint();
  }
  if (flip_package) {
    const Summary& s = v.summaries[*flip_package];
    // A partly ticked package becomes fully ticked, and only a fully ticked one is cleared: 2 of 3
    // gives true, 3 of 3 gives false. Links that are not shown keep their tick, as the user cannot
    // see them change.
    const bool to = s.picked != s.shown;
    for (Link& link : links)
      if (link.package == *flip_package && shown(link)) link.picked = to;
    ui.request_repaint();
  }
}

}  // namespace skerrydownloadmanager::grabber
