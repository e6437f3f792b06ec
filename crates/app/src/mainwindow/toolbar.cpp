/*
 * Decides which toolbar buttons are usable and draws them, in two stages that share one array of
 * eleven entries. tool_buttons reads the selection, the items and the first queue, and toolbar
 * then measures the translated labels, gets the widths from button_widths and paints from left to
 * right. A click comes back as an index into that same array, so the caller must look it up in the
 * array it passed in. Labels too wide for their button are broken or cut by tool_label, which
 * takes its measuring function as a parameter and so needs no window.
 */
#include "toolbar.hpp"

#include <algorithm>
#include <cmath>

#include "layout.hpp"
#include "marks.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::mainwindow {
namespace {

using palette::Role;
using winui::fill_l;
using K = app::Cmd::Kind;
using I = icons::Icon;

// x1 and y1 lie just outside the frame, whereas fill_l takes inclusive ends, hence the -1 on each
// of them.
void outline(tk::Ui& ui, float x0, float y0, float x1, float y1, palette::Colour c) {
  fill_l(ui, x0, y0, x1 - 1, y0, c);
  fill_l(ui, x0, y1 - 1, x1 - 1, y1 - 1, c);
  fill_l(ui, x0, y0, x0, y1 - 1, c);
  fill_l(ui, x1 - 1, y0, x1 - 1, y1 - 1, c);
}

}  // namespace

// At the last word find() gives npos, which min() turns into the label's size; from then becomes
// size + 1 and ends the loop. "Add Torrent" measures 0 to 3 and 4 to 11, then stops at 12. An
// empty label measures one empty word.
float widest_word(std::string_view label, const winui::Measure& width) {
  float widest = 0;
  std::size_t from = 0;
  while (from <= label.size()) {
    const std::size_t space = std::min(label.find(' ', from), label.size());
    widest = std::max(widest, width(label.substr(from, space - from)));
    from = space + 1;
  }
  return widest;
}

ToolLabel tool_label(const std::string& label, float label_width, float room,
                     const winui::Measure& width) {
  // Widths are rounded before they are compared, here and below, so a label of 50.4 still fits a
  // room of 50.
  if (std::round(label_width) <= room) return {{label}, false};
  std::vector<std::string> lines = winui::wrap_lines_by(width, label, room);
  // Too wide and yet a single line means there was no place to break it, so it has to be
  // shortened.
  if (lines.size() == 1) return {{winui::ellipsize_by(width, label, room)}, true};
  bool cut = false;
  if (lines.size() > 2) {
    // What the second line cannot hold ends in an ellipsis; the hover text has it all.
    std::string rest;
    // Joins everything after the first line again, so that the ellipsis falls where the second
    // line is full and not at an earlier break.
    for (std::size_t i = 1; i < lines.size(); ++i)
      rest += (i > 1 ? " " : "") + lines[i];
    lines = {lines[0], winui::ellipsize_by(width, rest, room)};
    cut = true;
  }
  // Breaking between words does not shorten a word, so one that is wider than the room is still
  // cut here.
  for (std::string& line : lines)
    if (std::round(width(line)) > room) {
      line = winui::ellipsize_by(width, line, room);
      cut = true;
    }
  return {lines, cut};
}

std::array<ToolButton, 11> tool_buttons(const app::App& app) {
  // Despite its name, stoppable_chosen is set by a chosen item that is not running, and it enables
  // Delete. A selection of one running and one idle item therefore enables both Stop and Delete.
  bool can_start = false, running_chosen = false, stoppable_chosen = false;
  for (const model::Item* item : app.chosen(std::nullopt)) {
    const bool running = item->live != nullptr;
    can_start = can_start || (!running && item->can_start());
    running_chosen = running_chosen || running;
    stoppable_chosen = stoppable_chosen || !running;
  }
  const bool any_running =
      std::ranges::any_of(app.list.items, [](const model::Item& i) { return i.live != nullptr; });
  const bool any_complete = std::ranges::any_of(
      app.list.items, [](const model::Item& i) { return i.status == model::Status::Complete; });
  // The first queue is the one the two queue buttons act on, through index 0. The empty() test
  // must come first, as front() needs an element.
  const bool main_running = !app.list.queues.empty() && app.list.queues.front().running;
  return {{
      {"Add URL", I::add_url, K::AddUrl},
      {"Add Torrent", I::add_torrent, K::OpenTorrentFile, true},
      {"Resume", I::resume, K::Resume, false, can_start},
      {"Stop", I::stop, K::Stop, false, running_chosen},
      {"Stop All", I::stop_all, K::StopAll, false, any_running},
      {"Delete", I::delete_, K::Remove, false, stoppable_chosen},
      {"Delete Completed", I::delete_completed, K::DeleteCompleted, false, any_complete},
      {"Options", I::options, K::Options},
      {"Scheduler", I::scheduler, K::Scheduler},
      {"Start Queue", I::start_queue, app::Cmd::at(K::StartQueue, 0), true, !main_running},
      {"Stop Queue", I::stop_queue, app::Cmd::at(K::StopQueue, 0), true, main_running},
  }};
}

std::optional<ToolClick> toolbar(tk::Ui& ui, tk::Images& images,
                                 const std::array<ToolButton, 11>& buttons, float x0, float x1,
                                 float top) {
  const auto& pal = theme::colors();
  const float t = top;
  fill_l(ui, x0, t, x1 - 1, t, pal[Role::toolbar_line]);
  fill_l(ui, x0, t + 1, x1 - 1, t + 1, pal[Role::toolbar_line_light]);
  fill_l(ui, x0, t + 2, x1 - 1, t + 69, pal[Role::window]);

  const winui::Font font = winui::tahoma();
  const winui::Measure measure = [&](std::string_view text) {
    return winui::text_width_font(ui.context(), font, text).x;
  };
  std::array<std::string, 11> labels;
  std::array<float, 11> label_w{};
  std::array<float, 11> word_w{};
  std::array<bool, 11> arrows{};
  // All labels are measured before anything is drawn, because button_widths shares out the whole
  // row at once.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    labels[i] = std::string(i18n::tc("toolbar", buttons[i].label));
    label_w[i] = measure(labels[i]);
    word_w[i] = widest_word(labels[i], measure);
    arrows[i] = buttons[i].arrow;
  }
  const std::vector<float> widths = button_widths(label_w, arrows, x1 - x0, word_w);
  winui::Painter p = winui::window_painter(ui);
  std::optional<ToolClick> out;
  float x = x0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const ToolButton& button = buttons[i];
    const float b = widths[i];
    const float a = button.arrow ? kArrowPart : 0;
    // Face and arrow are one clickable area; on_arrow tells them apart by the pointer's x, taken
    // through logical_x to compare it with the layout's own x.
    const tk::Rect area = screen_rect(x, t + 2, x + b + a, t + 70);
    tk::Response r = ui.interact(area, tk::Id::of("tb", i), tk::Sense::clicks_only());
    const bool on_arrow = button.arrow && r.pointer_pos && area.contains(*r.pointer_pos) &&
                          logical_x(r.pointer_pos->x) >= x + b;
    if (button.enabled && r.hovered) {
      const Role main_face = r.pointer_down && !on_arrow ? Role::toolbar_pressed
                             : on_arrow                  ? Role::toolbar_hot_faint
                                                         : Role::toolbar_hot;
      fill_l(ui, x, t + 2, x + b - 1, t + 66, pal[main_face]);
      outline(ui, x, t + 2, x + b, t + 67, pal[Role::toolbar_hot_border]);
      if (button.arrow) {
        const Role arrow_face = !on_arrow        ? Role::toolbar_hot_faint
                                : r.pointer_down ? Role::toolbar_pressed
                                                 : Role::toolbar_hot;
        // The arrow part starts on the face's last column, x + b - 1, so the two frames share one
        // line. The edge colour goes on last, or the arrow's frame would cover it.
        fill_l(ui, x + b - 1, t + 2, x + b + 14, t + 66, pal[arrow_face]);
        outline(ui, x + b - 1, t + 2, x + b + 15, t + 67, pal[Role::toolbar_hot_border]);
        fill_l(ui, x + b - 1, t + 2, x + b - 1, t + 66, pal[Role::toolbar_hot_edge]);
      }
    } else if (button.arrow) {
      fill_l(ui, x + b - 1, t + 21, x + b - 1, t + 44, pal[Role::toolbar_split_shadow]);
      fill_l(ui, x + b, t + 21, x + b, t + 44, pal[Role::toolbar_split_light]);
    }
    // The arrow is four rows that narrow downwards: the first covers x + b + 4 to x + b + 10,
    // seven pixels, and the last just x + b + 7.
    if (button.arrow)
      for (int row = 0; row < 4; ++row)
        fill_l(ui, x + b + 7 - (3 - row), t + 31 + row, x + b + 7 + (3 - row), t + 31 + row,
               pal[Role::toolbar_arrow]);
    // A label wider than its button takes two lines, the picture moving up to make room.
    const ToolLabel label = tool_label(labels[i], label_w[i], b - 12, measure);
    if (label.cut) ui.hover_text(r, labels[i]);
    const float lift = label.lines.size() > 1 ? kLabelLine : 0;
    // The icon set's picture, else the program's own drawing; greyed on a disabled button.
    icons::paint(
        ui, images, button.icon, button.enabled,
        screen_rect(x + b / 2 - 16, t + 9.5F - lift / 2, x + b / 2 + 16, t + 41.5F - lift / 2));
    // One line is drawn at t + 58. Two are drawn at t + 45 and t + 58, while the picture's top
    // goes from t + 9.5 to t + 3, half of the lift.
    float line_y = t + 58 - lift * float(label.lines.size() - 1);
    for (const std::string& line : label.lines) {
      const float shown_w = std::round(measure(line));
      winui::text_font(p, font, x + std::floor((b - shown_w) / 2) + (button.arrow ? 1 : 0), line_y,
                       line, pal[button.enabled ? Role::menu_text : Role::toolbar_text_disabled]);
      line_y += kLabelLine;
    }
    ui.describe(r, {.role = tk::Role::button, .enabled = button.enabled, .label = labels[i]});
    // The arrow opens its menu even on a disabled button.
    if (r.clicked && (on_arrow || button.enabled)) out = ToolClick{i, on_arrow, logical_x(x)};
    x += b + a;
  }
  return out;
}

}  // namespace skerrydownloadmanager::mainwindow
