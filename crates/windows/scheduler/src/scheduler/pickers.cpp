// The time and date pickers of the Schedule page: rows of segments edited with the arrow keys,
// the wheel and typed digits, sharing one selection for the whole page.
#include <algorithm>
#include <array>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace skerrydownloadmanager::scheduler {
namespace {

using palette::Role;
using std::chrono::year_month_day;

// Serves both as the date picker's name in pickers.focus and as the seed of its ids. close_pickers
// rebuilds the same id from it, so both must keep using this constant.
constexpr std::string_view kDateId = "once-at";

// One frame's input for the selected segment: step is the net change with up as positive, move is
// -1, 0 or 1 segment, and character is the first ASCII letter or digit typed.
struct Keys {
  int step = 0;
  std::optional<char> character;
  int move = 0;
};

float width_of(tk::Ui& ui, std::string_view text) {
  return winui::text_width_font(ui.context(), winui::tahoma(), text).x;
}

// This frame's editing input; nothing is consumed.
Keys picker_keys(tk::Ui& ui, bool wheel) {
  // Arrow presses are gathered as flags, so opposite arrows in one frame cancel out and repeated
  // presses of the same arrow count once.
  bool up = false, down = false, left = false, right = false;
  Keys out;
  for (const tk::Event& e : ui.events()) {
    if (const auto* k = std::get_if<tk::ev::Key>(&e); k && k->pressed) {
      up |= k->key == tk::Key::ArrowUp;
      down |= k->key == tk::Key::ArrowDown;
      left |= k->key == tk::Key::ArrowLeft;
      right |= k->key == tk::Key::ArrowRight;
    } else if (const auto* t = std::get_if<tk::ev::Text>(&e); t && !out.character) {
      // Other characters, such as a typed colon, are skipped. Once one is found, later text events
      // of the frame are ignored, so at most one character is handled per frame.
      for (const char c : t->text)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
          out.character = c;
          break;
        }
    } else if (const auto* w = std::get_if<tk::ev::Wheel>(&e); w && wheel && w->delta.y != 0) {
      // Each wheel event counts as one step whatever its distance. Unlike the arrows these add up,
      // so three upward events give a step of 3.
      out.step += w->delta.y > 0 ? 1 : -1;
    }
  }
  out.step += (up && !down) ? 1 : (down && !up) ? -1 : 0;
  out.move = (right && !left) ? 1 : (left && !right) ? -1 : 0;
  return out;
}

// Keeps the selection in step with the keyboard focus.
void picker_focus(tk::Ui& ui, const tk::Response& r, std::string_view id, Pickers& pickers) {
  // Focus that arrives from elsewhere, for instance by Tab, starts on segment 0 with no typed
  // digits. If pickers.focus already names this picker, as after select, the chosen segment is
  // left alone.
  if (r.has_focus) {
    winui::keep_keys(ui, r, true, true, false);
    if (pickers.focus != id) {
      pickers.focus = std::string(id);
      pickers.segment = 0;
      pickers.typed.clear();
    }
    return;
  }
  // A picker without keyboard focus keeps its selection while a mouse button is held and drops it
  // on the first frame with none down. The id check keeps it from clearing the selection of
  // another picker.
  const auto& down = ui.input().buttons_down;
  if (pickers.focus == id && std::ranges::none_of(down, [](bool b) { return b; }))
    pickers.focus.reset();
}

// Draws one segment with its text baseline at y and returns the box around it, which the pickers
// reuse as the segment's click area. The highlight needs both selected and enabled.
tk::Rect field(tk::Ui& ui, winui::Painter& p, float x, float y, std::string_view text,
               bool selected, bool enabled) {
  const auto& pal = theme::colors();
  const tk::Rect rect{{x - 1, y - 11}, {x + width_of(ui, text) + 1, y + 3}};
  if (selected && enabled) {
    winui::solid(ui, rect, pal[Role::selection]);
    winui::text(p, x, y, text, pal[Role::selection_text]);
  } else {
    winui::text(p, x, y, text, pal[enabled ? Role::text : Role::text_disabled]);
  }
  return rect;
}

// Looks at presses, not releases, so a picker ends its editing as soon as the button goes down
// somewhere else.
bool pressed_outside(tk::Ui& ui, tk::Rect rect) {
  return std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    return b && b->pressed && !rect.contains(b->pos);
  });
}

// Pads to two digits, so 7 becomes "07" and 12 stays "12".
std::string two(unsigned v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}

// The remainder of a negative number is negative in C++, so n is added and the remainder taken
// again: for n = 60, -1 gives -1, then 59, and 60 gives 0.
int wrapped(int v, int n) {
  return ((v % n) + n) % n;
}

// Names the picker and segment before asking for keyboard focus. When the focus arrives,
// picker_focus finds its own id already set and does not reset the segment to 0.
void select(tk::Ui& ui, tk::Id id, std::string_view name, std::size_t segment, Pickers& pickers) {
  pickers.focus = std::string(name);
  pickers.segment = segment;
  pickers.typed.clear();
  ui.request_focus(id);
}

// Indexed by weekday::c_encoding(), where Sunday is 0, so the order must not change. The entries
// are translation keys and go through i18n::t before they are drawn.
constexpr std::array<std::string_view, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
// Indexed by the month number minus 1.
constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};

// Sunday comes first here too; the calendar rotates the list by the week start when it draws its
// column heads.
constexpr std::array<std::string_view, 7> kShortDays{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

year_month_day first_of(year_month_day d) {
  return d.year() / d.month() / std::chrono::day{1};
}

// Goes through a day count, so month and year ends carry over: 31 January plus 1 is 1 February.
// Adding to the day field alone could give a date that does not exist.
year_month_day moved_days(year_month_day d, int n) {
  return year_month_day{std::chrono::sys_days{d} + std::chrono::days{n}};
}

// The month calendar under an open date picker: the day picked this frame, and whether it
// stays open.
std::pair<std::optional<year_month_day>, bool> calendar(tk::Ui& ui, tk::Id id, tk::Rect picker,
                                                        year_month_day date,
                                                        std::uint8_t week_start) {
  const auto& pal = theme::colors();
  auto& memory = ui.memory();
  // The month in view and the keyboard cursor live in toolkit memory between frames. With nothing
  // stored, as on the first frame after opening, both start from the date being edited.
  year_month_day view =
      memory.get<year_month_day>(tk::Id::with(id, "month")).value_or(first_of(date));
  year_month_day cursor = memory.get<year_month_day>(tk::Id::with(id, "cursor")).value_or(date);
  std::optional<year_month_day> picked;
  // In a mirrored layout later days lie to the left, so the left and right arrows swap their
  // direction in time.
  const int across = winui::axis() ? -1 : 1;
  const year_month_day before_keys = cursor;
  if (winui::take_key(ui, tk::Key::ArrowLeft)) cursor = moved_days(cursor, -across);
  if (winui::take_key(ui, tk::Key::ArrowRight)) cursor = moved_days(cursor, across);
  if (winui::take_key(ui, tk::Key::ArrowUp)) cursor = moved_days(cursor, -7);
  if (winui::take_key(ui, tk::Key::ArrowDown)) cursor = moved_days(cursor, 7);
  if (winui::take_key(ui, tk::Key::PageUp)) cursor = add_months(cursor, -1);
  if (winui::take_key(ui, tk::Key::PageDown)) cursor = add_months(cursor, 1);
  // Enter is read after the movement keys, so it picks the day the cursor has reached in this
  // frame.
  if (winui::take_key(ui, tk::Key::Enter)) picked = cursor;
  // The view follows the cursor only when a key has moved it. Following it every frame would undo
  // the month buttons, which turn the page and leave the cursor where it is.
  if (cursor != before_keys) view = first_of(cursor);

  // Mirrored, the popup lines up with the picker's right edge instead of its left. Its width of
  // 208 is seven columns of 28 plus a margin of 6 on both sides.
  const float left = winui::axis() ? picker.max.x - 208 : picker.min.x;
  const tk::Rect popup = tk::Rect::from_size({left, picker.max.y + 1}, {208, 184});
  // The popup is drawn and takes input on the foreground layer, above the page. The former layer
  // is put back after the last popup item, or the rest of the page would land there too.
  const tk::Layer was = ui.layer();
  ui.set_layer(tk::Layer::Foreground);
  winui::Painter p{ui, tk::Layer::Foreground, popup, winui::axis()};
  const tk::Response area = ui.interact(popup, tk::Id::with(id, "calendar"), tk::Sense::hover());
  // The frame is a full rectangle in the frame colour, covered by a second one that is a pixel
  // smaller on each side.
  winui::solid(ui, popup, pal[Role::list_frame]);
  winui::solid(ui, tk::Rect{{popup.min.x + 1, popup.min.y + 1}, {popup.max.x - 1, popup.max.y - 1}},
               pal[Role::window]);
  const float L = popup.min.x, T = popup.min.y, R = popup.max.x;
  const std::string header = std::string(i18n::t(kMonths[unsigned(view.month()) - 1])) + " " +
                             i18n::ltr(std::to_string(int(view.year())));
  const float hw = width_of(ui, header);
  winui::text(p, std::round(L + (208 - hw) / 2), T + 17, header, pal[Role::text]);
  // Draws one arrow button and reports its click. The key tells the two buttons' ids apart and is
  // also their label for assistive tools.
  const auto month_button = [&](float x, std::string_view text, std::string_view key) {
    const tk::Rect r = tk::Rect::from_size({x, T + 5}, {14, 16});
    const tk::Response b = ui.interact(r, tk::Id::with(id, key), tk::Sense::clicks_only());
    if (b.hovered || b.pointer_down)
      winui::solid(ui, r, pal[b.pointer_down ? Role::subtle_pressed : Role::subtle_hot]);
    winui::text(p, x + 4, T + 17, text, pal[Role::text]);
    ui.describe(b, {.role = tk::Role::button, .label = std::string(key)});
    return b.clicked;
  };
  // Runs before the grid is laid out, so the days below already belong to the new month in the
  // frame of the click.
  if (month_button(L + 8, "<", "previous month")) view = add_months(view, -1);
  if (month_button(R - 22, ">", "next month")) view = add_months(view, 1);
  // With a week start of 1 the heads run from Mo to Su, since (1 + 6) % 7 is 0. The same
  // week_start goes to calendar_start, which keeps heads and days aligned.
  for (std::size_t c = 0; c < 7; ++c) {
    const std::string_view name = i18n::t(kShortDays[(week_start + c) % 7]);
    winui::text(p, L + 6 + 28 * float(c) + (28 - width_of(ui, name)) / 2, T + 38, name,
                pal[Role::text_disabled]);
  }
  const year_month_day start = calendar_start(view, week_start);
  const year_month_day today = clock::now().date;
  // Six full weeks are always enough: a month needs at most 6 leading cells plus 31 days, or 37 of
  // the 42. The fixed count also keeps the popup's height the same for every month.
  for (int k = 0; k < 42; ++k) {
    const year_month_day d = moved_days(start, k);
    // Cell 9, for example, is column 2 of row 1, so it starts at x = 6 + 56 = 62 and y = 44 + 19 =
    // 63 inside the popup.
    const tk::Rect cell =
        tk::Rect::from_size({L + 6 + 28 * float(k % 7), T + 44 + 19 * float(k / 7)}, {28, 19});
    const tk::Rect inner{{cell.min.x + 1, cell.min.y + 1}, {cell.max.x - 1, cell.max.y - 1}};
    const tk::Response r = ui.interact(cell, tk::Id::with(id, "day", k), tk::Sense::clicks_only());
    const std::string number = std::to_string(unsigned(d.day()));
    // The date being edited is filled and takes precedence over the outline for today and the ring
    // for the cursor. As the cursor starts on that date, its ring appears once a key moves it
    // away.
    const bool edited = d == date;
    // Days of the neighbouring months are greyed but can still be clicked.
    palette::Colour colour = pal[d.month() == view.month() ? Role::text : Role::text_disabled];
    if (edited) {
      winui::solid(ui, inner, pal[Role::selection]);
      colour = pal[Role::selection_text];
    } else {
      if (r.hovered || r.pointer_down)
        winui::solid(ui, inner, pal[r.pointer_down ? Role::subtle_pressed : Role::subtle_hot]);
      if (d == today) {
        // Four strips one pixel thick form the outline around today.
        winui::solid(ui, {inner.min, {inner.max.x, inner.min.y + 1}}, pal[Role::selection]);
        winui::solid(ui, {{inner.min.x, inner.max.y - 1}, inner.max}, pal[Role::selection]);
        winui::solid(ui, {inner.min, {inner.min.x + 1, inner.max.y}}, pal[Role::selection]);
        winui::solid(ui, {{inner.max.x - 1, inner.min.y}, inner.max}, pal[Role::selection]);
      }
      if (d == cursor) winui::focus_ring_round(ui, inner, 2);
    }
    winui::text(p, cell.min.x + (28 - width_of(ui, number)) / 2, cell.min.y + 13, number, colour);
    ui.describe(r, {.role = tk::Role::button,
                    .label = regional::date_with(regional::current(), d),
                    .selected = edited});
    if (r.clicked) picked = d;
  }
  const std::string footer =
      kiln_i18n::fill(i18n::t("Today: {date}"),
                      {{"date", i18n::ltr(regional::date_with(regional::current(), today))}});
  // The link picks today's date outright, which also closes the calendar; it does not just turn
  // the page to the current month.
  if (winui::link(ui, p, std::round(L + (208 - width_of(ui, footer)) / 2), T + 174, footer,
                  "cal-today"))
    picked = today;
  ui.set_layer(was);

  // A pick closes the calendar at once, and Escape is then not asked for.
  bool open = !picked;
  if (open && winui::take_key(ui, tk::Key::Escape)) open = false;
  // A press on the picker itself does not close the calendar. If it did, the press on the drop
  // button would close it and the click that follows would toggle it open again.
  if (open && std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
        const auto* b = std::get_if<tk::ev::PointerButton>(&e);
        return b && b->pressed && !popup.contains(b->pos) && !picker.contains(b->pos);
      }))
    open = false;
  (void)area;
  // Stored only while the calendar stays open. Writing them on the closing frame would serve
  // nothing, as date_picker removes both entries when the calendar closes.
  if (open) {
    memory.set(tk::Id::with(id, "month"), view);
    memory.set(tk::Id::with(id, "cursor"), cursor);
  }
  return {picked, open};
}

}  // namespace

// Gives the first cell of the grid: the last week-start day on or before the 1st. If the 1st is a
// Wednesday (3) and weeks start on Monday (1), (3 + 7 - 1) % 7 = 2 days back is that Monday.
// Adding 7 keeps the unsigned difference from going below zero, and a week_start of 7 counts as
// Sunday.
year_month_day calendar_start(year_month_day month, std::uint8_t week_start) {
  const year_month_day first = first_of(month);
  const std::chrono::weekday wd{std::chrono::sys_days{first}};
  return moved_days(first, -int((wd.c_encoding() + 7 - week_start % 7) % 7));
}

// Ends segment editing and forgets the calendar's open flag, month and cursor. The keys must match
// those of date_picker and calendar; an entry left behind would bring back the old state when the
// page is shown again.
void close_pickers(tk::Ui& ui, Pickers& pickers) {
  pickers.typed.clear();
  pickers.focus.reset();
  const tk::Id id = tk::Id::of("date-picker", kDateId);
  ui.memory().remove(id);
  ui.memory().remove(tk::Id::with(id, "month"));
  ui.memory().remove(tk::Id::with(id, "cursor"));
}

// Draws the picker and edits time in place. The hour is stored as 0 to 23 whichever clock is
// shown; segments are 0 hour, 1 minute, 2 second and, on the 12-hour clock, 3 for AM/PM. The
// selection in pickers is shared, so one picker at a time reacts to keys.
void time_picker(tk::Ui& ui, tk::Rect rect, queue::TimeOfDay& time, bool enabled,
                 std::string_view name, Pickers& pickers) {
  const auto& pal = theme::colors();
  const bool clock24 = regional::current().clock24;
  const std::size_t highest = clock24 ? 2 : 3;
  // Makes room for a translated AM/PM that is wider than the English one: 30 pixels against 18
  // adds 12. The box grows away from its leading edge, to the left when mirrored. The caller's
  // rectangle is not changed.
  if (!clock24) {
    const float own = width_of(ui, i18n::t(time.hour < 12 ? "AM" : "PM"));
    const float extra =
        std::ceil(std::max(own - std::max(width_of(ui, "AM"), width_of(ui, "PM")), 0.f));
    if (winui::axis())
      rect.min.x -= extra;
    else
      rect.max.x += extra;
  }
  const tk::Id id = tk::Id::of("time-picker", name);
  const tk::Response r = ui.interact(rect, id, enabled ? tk::Sense::clicks() : tk::Sense::hover());
  picker_focus(ui, r, name, pickers);
  const std::string shown = regional::time_text(time.hour, time.minute, time.second, clock24);
  ui.describe(r, {.role = tk::Role::combo_box,
                  .enabled = enabled,
                  .label = winui::caption_for(ui, rect).value_or(std::string(name)),
                  .value = shown});
  winui::Painter p = winui::window_painter(ui);
  winui::field_frame(p, rect, enabled ? winui::kFieldEnabled : winui::kFieldDisabled);
  if (r.has_focus) winui::focus_bottom(p, rect);
  const bool rtl = winui::axis().has_value();
  const tk::Rect spin =
      rtl ? tk::Rect{{rect.min.x + 1, rect.min.y + 1}, {rect.min.x + 19, rect.max.y - 1}}
          : tk::Rect{{rect.max.x - 19, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}};
  const bool holds = enabled && pickers.focus == name;
  std::array<tk::Rect, 4> segments{};
  {
    const winui::Surface plain = winui::Surface::enter_if(false, rect.min.x, rect.max.x);
    winui::Painter row = winui::window_painter(ui);
    const float y = rect.min.y + 7 + std::floor((rect.height() - 8) / 2);
    // Mirrored, the spin arrows sit on the left, so the digits start after them.
    const float x0 = rect.min.x + (rtl ? 21.f : 4.f);
    // Each number gets a slot as wide as "00", so the colons stay put while the digits change. A
    // one-digit hour is moved right to end at the colon.
    const float w00 = width_of(ui, "00"), wc = width_of(ui, ":");
    unsigned shown_hour = time.hour;
    std::string hours = two(time.hour);
    if (!clock24) {
      // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1. Only the text changes,
      // not the stored hour.
      shown_hour = time.hour % 12 == 0 ? 12 : time.hour % 12;
      hours = std::to_string(shown_hour);
    }
    const auto sel = [&](std::size_t s) { return holds && pickers.segment == s; };
    segments[0] = field(ui, row, x0 + w00 - width_of(ui, hours), y, hours, sel(0), enabled);
    const palette::Colour colon = pal[enabled ? Role::text : Role::text_disabled];
    winui::text(row, x0 + w00, y, ":", colon);
    segments[1] = field(ui, row, x0 + w00 + wc, y, two(time.minute), sel(1), enabled);
    winui::text(row, x0 + 2 * w00 + wc, y, ":", colon);
    const float seconds_x = x0 + 2 * w00 + 2 * wc;
    segments[2] = field(ui, row, seconds_x, y, two(time.second), sel(2), enabled);
    if (!clock24)
      segments[3] = field(ui, row, seconds_x + w00 + width_of(ui, " "), y,
                          i18n::t(time.hour < 12 ? "AM" : "PM"), sel(3), enabled);
  }
  // Called before the early return below, so that the arrows are also handled for a disabled
  // picker; past that return the time may change.
  const int spin_step = winui::spin_arrows(ui, spin, enabled, name);
  if (!enabled) return;
  // On the 24-hour clock the loop stops at 2, leaving out the fourth rectangle, which was never
  // filled in.
  for (std::size_t s = 0; s <= highest; ++s) {
    const tk::Response f =
        ui.interact(segments[s], tk::Id::of("time-field", name, s), tk::Sense::clicks_only());
    if (f.clicked) select(ui, id, name, s, pickers);
  }
  // Drops the selection on the press itself, while picker_focus would wait until the button is up.
  if (pickers.focus == name && pressed_outside(ui, rect)) pickers.focus.reset();
  const auto step_hours = [&](int step) {
    // Steps run over the full day, so on the 12-hour clock one step up from 11 AM gives 12 PM, and
    // 23 goes to 0.
    time.hour = std::uint8_t(wrapped(int(time.hour) + step, 24));
  };
  // Without the selection, keys and wheel are ignored. A spin arrow still works: it selects the
  // hour, takes the focus and steps the hour in the same frame.
  if (pickers.focus != name) {
    if (spin_step != 0) {
      pickers.focus = std::string(name);
      pickers.segment = 0;
      ui.request_focus(id);
      step_hours(spin_step);
    }
    return;
  }
  // The wheel counts only with the pointer over this picker, while keys count wherever the pointer
  // is.
  Keys keys = picker_keys(ui, r.hovered);
  keys.step += spin_step;
  if (spin_step != 0) ui.request_focus(id);
  std::size_t& segment = pickers.segment;
  // The stored segment can be 3 from a time when the 12-hour clock was in use; on the 24-hour
  // clock it falls back to the seconds.
  segment = std::min(segment, highest);
  // Minutes and seconds wrap without a carry: a step up from 59 gives 0 and leaves the hour as it
  // was.
  if (keys.step != 0) {
    if (segment == 0) step_hours(keys.step);
    if (segment == 1) time.minute = std::uint8_t(wrapped(int(time.minute) + keys.step, 60));
    if (segment == 2) time.second = std::uint8_t(wrapped(int(time.second) + keys.step, 60));
    // A step of whatever size or sign switches the half of the day once: 9 becomes 21, and 21
    // becomes 9.
    if (segment == 3) time.hour = std::uint8_t((time.hour + 12) % 24);
  }
  if (keys.move != 0) {
    // Stops at both ends instead of wrapping. The signed type matters: 0 - 1 must be -1 for the
    // clamp, not a huge unsigned number. Typed digits are cleared so they do not carry into the
    // next segment.
    segment = std::size_t(std::clamp<long>(long(segment) + keys.move, 0, long(highest)));
    pickers.typed.clear();
  }
  if (!keys.character) return;
  const char c = *keys.character;
  if (segment == 3) {
    // P and A set the half of the day rather than toggle it, so pressing P on a PM time changes
    // nothing.
    if ((c == 'p' || c == 'P') && time.hour < 12) time.hour = std::uint8_t(time.hour + 12);
    if ((c == 'a' || c == 'A') && time.hour > 11) time.hour = std::uint8_t(time.hour - 12);
    return;
  }
  if (c < '0' || c > '9') return;
  // Read before the new digit is added, since it decides below whether the number is complete.
  const bool second_digit = !pickers.typed.empty();
  pickers.typed.push_back(c);
  // The buffer holds nothing but digits here, and the cut to nine of them keeps the value within
  // range for stoul and unsigned.
  const unsigned v = unsigned(std::stoul(pickers.typed.substr(0, 9)));
  if (segment == 0) {
    if (clock24) {
      // Each digit takes effect at once: 2 gives hour 2, then 7 makes 27, which is held to 23.
      time.hour = std::uint8_t(std::min(v, 23u));
    } else {
      // The typed hour keeps the current half of the day. 12 stands for the half's first hour, so
      // it becomes 0 in the morning and 12 in the afternoon; 5 in the afternoon becomes 17. A lone
      // 0 counts as 1, which lets "07" be typed as 0, then 7.
      unsigned h = v == 0 ? 1 : std::min(v, 12u);
      if (h == 12) h = 0;
      time.hour = std::uint8_t(time.hour < 12 ? h : h + 12);
    }
  }
  if (segment == 1) time.minute = std::uint8_t(std::min(v, 59u));
  if (segment == 2) time.second = std::uint8_t(std::min(v, 59u));
  // Two digits complete a number, and the selection moves on, so 083000 fills hour, minute and
  // second in one go. On the last segment it stays.
  if (second_digit) {
    pickers.typed.clear();
    segment = std::min(segment + 1, highest);
  }
  ui.request_repaint();
}

// Draws the date as four segments with a drop button and edits date in place, either in the
// calendar or by segment, never by both in one frame. rect is widened for the caller too when the
// text needs it, which lets the page frame the box as drawn.
void date_picker(tk::Ui& ui, tk::Rect& rect, year_month_day& date, bool enabled, Pickers& pickers) {
  const auto& pal = theme::colors();
  const regional::Formats formats = regional::current();
  const std::chrono::weekday wd{std::chrono::sys_days{date}};
  const std::string weekday(i18n::t(kWeekdays[wd.c_encoding()]));
  const std::string month(i18n::t(kMonths[unsigned(date.month()) - 1]));
  const std::string day_number = std::to_string(unsigned(date.day()));
  const bool dmy = formats.order == regional::DateOrder::Dmy;
  const bool ymd = formats.order == regional::DateOrder::Ymd;
  // Segments: 0 weekday, 1 month, 2 day, 3 year.
  std::array<std::string, 4> texts{ymd ? weekday : weekday + ",", month,
                                   dmy ? day_number : day_number + ",",
                                   std::to_string(int(date.year()))};
  // Lists segment numbers in the order they are shown. Segment numbers keep their meaning in each
  // format, and just this list changes: Mdy reads weekday, month, day, year.
  std::array<std::size_t, 4> order{0, 2, 1, 3};
  if (formats.order == regional::DateOrder::Mdy) order = {0, 1, 2, 3};
  if (ymd) order = {3, 1, 2, 0};
  // Day and year get the width of full-length digits, so the segments after them do not shift as
  // the number changes. Weekday and month take the width of their own text.
  const std::array<float, 4> widths{
      std::ceil(width_of(ui, texts[0])), std::ceil(width_of(ui, texts[1])),
      std::ceil(width_of(ui, dmy ? "00" : "00,")), std::ceil(width_of(ui, "0000"))};
  constexpr std::array<float, 4> kGaps{5, 5, 4, 4};
  std::array<float, 4> positions{};
  float x = 5;
  // Positions count from the leading edge, and each gap belongs to a segment, not to a place. With
  // Dmy and widths 60, 40, 20 and 30 for segments 0 to 3, weekday starts at 5, day at 70, month at
  // 94 and year at 139; x ends at 173 and needed is 193.
  for (const std::size_t s : order) {
    positions[s] = x;
    x += widths[s] + kGaps[s];
  }
  // The extra 20 is the width of the drop button.
  const float needed = x + 20;
  if (rect.width() < needed) {
    if (winui::axis())
      rect.min.x = rect.max.x - needed;
    else
      rect.max.x = rect.min.x + needed;
  }
  // The open flag is stored under this id itself, while the face, drop button, fields and calendar
  // use ids derived from it.
  const tk::Id id = tk::Id::of("date-picker", kDateId);
  const tk::Response r = ui.interact(rect, tk::Id::with(id, "face"),
                                     enabled ? tk::Sense::clicks() : tk::Sense::hover());
  picker_focus(ui, r, kDateId, pickers);
  ui.describe(r, {.role = tk::Role::combo_box,
                  .enabled = enabled,
                  .label = winui::caption_for(ui, rect).value_or(std::string(kDateId)),
                  .value = regional::date_with(formats, date)});
  winui::Painter p = winui::window_painter(ui);
  winui::dropdown_frame_light(p, rect,
                              !enabled         ? winui::FaceState::disabled
                              : r.pointer_down ? winui::FaceState::pressed
                              : r.hovered      ? winui::FaceState::hot
                                               : winui::FaceState::normal);
  const bool holds = enabled && pickers.focus == kDateId;
  const float y = rect.min.y + 7 + std::floor((rect.height() - 8) / 2);
  std::array<tk::Rect, 4> segments{};
  for (std::size_t s = 0; s < 4; ++s) {
    float left = rect.min.x + positions[s];
    // Mirrored, the position is measured from the right edge, and the width is taken off to reach
    // the segment's left side.
    if (const auto mirror = winui::axis()) left = rect.max.x - positions[s] - widths[s];
    segments[s] = field(ui, p, left, y, texts[s], holds && pickers.segment == s, enabled);
  }
  winui::chevron_light(p, winui::axis() ? rect.min.x + 7 : rect.max.x - 13, rect.min.y + 10,
                       enabled);
  if (!enabled) return;
  const tk::Rect drop = winui::axis() ? tk::Rect{rect.min, {rect.min.x + 20, rect.max.y}}
                                      : tk::Rect{{rect.max.x - 20, rect.min.y}, rect.max};
  bool open = ui.memory().get<bool>(id).value_or(false);
  const tk::Response dropper =
      ui.interact(drop, tk::Id::with(id, "drop"), tk::Sense::clicks_only());
  if (dropper.pointer_down || open || dropper.hovered) {
    const tk::Rect tint{{drop.min.x + 1, drop.min.y + 1}, {drop.max.x - 1, drop.max.y - 1}};
    winui::solid(ui, tint,
                 pal[dropper.pointer_down || open ? Role::subtle_pressed : Role::subtle_hot]);
    // The tint has just covered the chevron, so it is drawn a second time on top.
    winui::chevron_light(p, winui::axis() ? rect.min.x + 7 : rect.max.x - 13, rect.min.y + 10,
                         true);
  }
  ui.describe(dropper, {.role = tk::Role::button,
                        .label = std::string(i18n::t("Open the calendar")),
                        .selected = open});
  if (dropper.clicked) open = !open;
  for (std::size_t s = 0; s < 4; ++s) {
    const tk::Response f =
        ui.interact(segments[s], tk::Id::with(id, "field", s), tk::Sense::clicks_only());
    // Focus goes to the face, whose response picker_focus watches, and not to id.
    if (f.clicked) select(ui, r.id, kDateId, s, pickers);
  }
  if (holds && pressed_outside(ui, rect)) pickers.focus.reset();
  // The calendar first runs in the frame after the click that opens it, and a click that closes it
  // skips it at once.
  if (open && !dropper.clicked) {
    const auto [picked, stays] = calendar(ui, id, rect, date, formats.week_start);
    if (picked) date = *picked;
    open = stays;
  }
  if (open) {
    ui.memory().set(id, true);
  } else {
    // Removing month and cursor makes the next opening start from the date as it is then, not from
    // the page last looked at.
    ui.memory().remove(id);
    ui.memory().remove(tk::Id::with(id, "month"));
    ui.memory().remove(tk::Id::with(id, "cursor"));
  }
  if (open) return;  // the calendar has the keys
  if (pickers.focus != kDateId) return;
  const Keys keys = picker_keys(ui, r.hovered);
  std::size_t& segment = pickers.segment;
  segment = std::min<std::size_t>(segment, 3);
  // Weekday and day both step by whole days: the weekday follows from the date and cannot change
  // alone.
  const auto by_days = [&](int n) {
    date = year_month_day{std::chrono::sys_days{date} + std::chrono::days{n}};
  };
  if (keys.step != 0) {
    if (segment == 0 || segment == 2) by_days(keys.step);
    if (segment == 1) date = add_months(date, keys.step);
    if (segment == 3) date = add_months(date, 12 * keys.step);
  }
  if (keys.move != 0) {
    // Moves by place on screen, then turns the place back into a segment. With Dmy, one move right
    // from the weekday (place 0) reaches place 1, which is the day, segment 2.
    const auto place = std::size_t(std::ranges::find(order, segment) - order.begin());
    segment = order[std::size_t(std::clamp<long>(long(place) + keys.move, 0, 3))];
    pickers.typed.clear();
  }
  if (!keys.character || *keys.character < '0' || *keys.character > '9') return;
  pickers.typed.push_back(*keys.character);
  const unsigned v = unsigned(std::stoul(pickers.typed.substr(0, 9)));
  if (segment == 3) {
    // The year waits for four digits, since a partial number would be taken as a year of its own.
    // A date the new year lacks, such as 29 February, is refused and the digits are dropped.
    if (pickers.typed.size() >= 4) {
      const year_month_day moved{std::chrono::year{int(v)}, date.month(), date.day()};
      if (moved.ok()) date = moved;
      pickers.typed.clear();
    }
    return;
  }
  if (segment == 1) {
    // Takes effect with each digit, with 0 held to 1 and 13 to 12. If the month lacks the current
    // day, the day becomes 1: typing 4 on 31 January gives 1 April.
    const std::chrono::month m{std::clamp(v, 1u, 12u)};
    const year_month_day moved{date.year(), m, date.day()};
    date = moved.ok() ? moved : year_month_day{date.year(), m, std::chrono::day{1}};
  }
  if (segment == 2) {
    // A day the month lacks leaves the date alone. In April, 3 sets the 3rd, and a 1 after it
    // makes 31, which is refused, so the 3rd stays.
    const year_month_day moved{date.year(), date.month(), std::chrono::day{std::max(v, 1u)}};
    if (v <= 31 && moved.ok()) date = moved;
  }
  // Two digits end the number, but unlike in the time picker the selection stays on its segment.
  if (pickers.typed.size() >= 2) pickers.typed.clear();
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::scheduler
