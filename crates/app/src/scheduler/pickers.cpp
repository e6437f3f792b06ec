// The time and date pickers of the Schedule page: rows of segments edited with the arrow keys,
// the wheel and typed digits, sharing one selection for the whole page.
#include <algorithm>
#include <array>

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
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace skerrydownloadmanager::scheduler {
namespace {

using palette::Role;
using std::chrono::year_month_day;

constexpr std::string_view kDateId = "once-at";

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
  bool up = false, down = false, left = false, right = false;
  Keys out;
  for (const tk::Event& e : ui.events()) {
    if (const auto* k = std::get_if<tk::ev::Key>(&e); k && k->pressed) {
      up |= k->key == tk::Key::ArrowUp;
      down |= k->key == tk::Key::ArrowDown;
      left |= k->key == tk::Key::ArrowLeft;
      right |= k->key == tk::Key::ArrowRight;
    } else if (const auto* t = std::get_if<tk::ev::Text>(&e); t && !out.character) {
      for (const char c : t->text)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
          out.character = c;
          break;
        }
    } else if (const auto* w = std::get_if<tk::ev::Wheel>(&e); w && wheel && w->delta.y != 0) {
      out.step += w->delta.y > 0 ? 1 : -1;
    }
  }
  out.step += (up && !down) ? 1 : (down && !up) ? -1 : 0;
  out.move = (right && !left) ? 1 : (left && !right) ? -1 : 0;
  return out;
}

// Keeps the selection in step with the keyboard focus.
void picker_focus(tk::Ui& ui, const tk::Response& r, std::string_view id, Pickers& pickers) {
  if (r.has_focus) {
    winui::keep_keys(ui, r, true, true, false);
    if (pickers.focus != id) {
      pickers.focus = std::string(id);
      pickers.segment = 0;
      pickers.typed.clear();
    }
    return;
  }
  const auto& down = ui.input().buttons_down;
  if (pickers.focus == id && std::ranges::none_of(down, [](bool b) { return b; }))
    pickers.focus.reset();
}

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

bool pressed_outside(tk::Ui& ui, tk::Rect rect) {
  return std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    return b && b->pressed && !rect.contains(b->pos);
  });
}

std::string two(unsigned v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}

int wrapped(int v, int n) {
  return ((v % n) + n) % n;
}

void select(tk::Ui& ui, tk::Id id, std::string_view name, std::size_t segment, Pickers& pickers) {
  pickers.focus = std::string(name);
  pickers.segment = segment;
  pickers.typed.clear();
  ui.request_focus(id);
}

constexpr std::array<std::string_view, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};

}  // namespace

void close_pickers(tk::Ui& ui, Pickers& pickers) {
  pickers.typed.clear();
  pickers.focus.reset();
  const tk::Id id = tk::Id::of("date-picker", kDateId);
  ui.memory().remove(id);
  ui.memory().remove(tk::Id::with(id, "month"));
  ui.memory().remove(tk::Id::with(id, "cursor"));
}

void time_picker(tk::Ui& ui, tk::Rect rect, queue::TimeOfDay& time, bool enabled,
                 std::string_view name, Pickers& pickers) {
  const auto& pal = theme::colors();
  const bool clock24 = regional::current().clock24;
  const std::size_t highest = clock24 ? 2 : 3;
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
    const float x0 = rect.min.x + (rtl ? 21.f : 4.f);
    const float w00 = width_of(ui, "00"), wc = width_of(ui, ":");
    unsigned shown_hour = time.hour;
    std::string hours = two(time.hour);
    if (!clock24) {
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
  const int spin_step = winui::spin_arrows(ui, spin, enabled, name);
  if (!enabled) return;
  for (std::size_t s = 0; s <= highest; ++s) {
    const tk::Response f =
        ui.interact(segments[s], tk::Id::of("time-field", name, s), tk::Sense::clicks_only());
    if (f.clicked) select(ui, id, name, s, pickers);
  }
  if (pickers.focus == name && pressed_outside(ui, rect)) pickers.focus.reset();
  const auto step_hours = [&](int step) {
    time.hour = std::uint8_t(wrapped(int(time.hour) + step, 24));
  };
  if (pickers.focus != name) {
    if (spin_step != 0) {
      pickers.focus = std::string(name);
      pickers.segment = 0;
      ui.request_focus(id);
      step_hours(spin_step);
    }
    return;
  }
  Keys keys = picker_keys(ui, r.hovered);
  keys.step += spin_step;
  if (spin_step != 0) ui.request_focus(id);
  std::size_t& segment = pickers.segment;
  segment = std::min(segment, highest);
  if (keys.step != 0) {
    if (segment == 0) step_hours(keys.step);
    if (segment == 1) time.minute = std::uint8_t(wrapped(int(time.minute) + keys.step, 60));
    if (segment == 2) time.second = std::uint8_t(wrapped(int(time.second) + keys.step, 60));
    if (segment == 3) time.hour = std::uint8_t((time.hour + 12) % 24);
  }
  if (keys.move != 0) {
    segment = std::size_t(std::clamp<long>(long(segment) + keys.move, 0, long(highest)));
    pickers.typed.clear();
  }
  if (!keys.character) return;
  const char c = *keys.character;
  if (segment == 3) {
    if ((c == 'p' || c == 'P') && time.hour < 12) time.hour = std::uint8_t(time.hour + 12);
    if ((c == 'a' || c == 'A') && time.hour > 11) time.hour = std::uint8_t(time.hour - 12);
    return;
  }
  if (c < '0' || c > '9') return;
  const bool second_digit = !pickers.typed.empty();
  pickers.typed.push_back(c);
  const unsigned v = unsigned(std::stoul(pickers.typed.substr(0, 9)));
  if (segment == 0) {
    if (clock24) {
      time.hour = std::uint8_t(std::min(v, 23u));
    } else {
      unsigned h = v == 0 ? 1 : std::min(v, 12u);
      if (h == 12) h = 0;
      time.hour = std::uint8_t(time.hour < 12 ? h : h + 12);
    }
  }
  if (segment == 1) time.minute = std::uint8_t(std::min(v, 59u));
  if (segment == 2) time.second = std::uint8_t(std::min(v, 59u));
  if (second_digit) {
    pickers.typed.clear();
    segment = std::min(segment + 1, highest);
  }
  ui.request_repaint();
}

void date_picker(tk::Ui& ui, tk::Rect& rect, year_month_day& date, bool enabled, Pickers& pickers) {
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
  std::array<std::size_t, 4> order{0, 2, 1, 3};
  if (formats.order == regional::DateOrder::Mdy) order = {0, 1, 2, 3};
  if (ymd) order = {3, 1, 2, 0};
  const std::array<float, 4> widths{
      std::ceil(width_of(ui, texts[0])), std::ceil(width_of(ui, texts[1])),
      std::ceil(width_of(ui, dmy ? "00" : "00,")), std::ceil(width_of(ui, "0000"))};
  constexpr std::array<float, 4> kGaps{5, 5, 4, 4};
  std::array<float, 4> positions{};
  float x = 5;
  for (const std::size_t s : order) {
    positions[s] = x;
    x += widths[s] + kGaps[s];
  }
  const float needed = x + 20;
  if (rect.width() < needed) {
    if (winui::axis())
      rect.min.x = rect.max.x - needed;
    else
      rect.max.x = rect.min.x + needed;
  }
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
    if (const auto mirror = winui::axis()) left = rect.max.x - positions[s] - widths[s];
    segments[s] = field(ui, p, left, y, texts[s], holds && pickers.segment == s, enabled);
  }
  winui::chevron_light(p, winui::axis() ? rect.min.x + 7 : rect.max.x - 13, rect.min.y + 10,
                       enabled);
  if (!enabled) return;
  for (std::size_t s = 0; s < 4; ++s) {
    const tk::Response f =
        ui.interact(segments[s], tk::Id::with(id, "field", s), tk::Sense::clicks_only());
    if (f.clicked) select(ui, r.id, kDateId, s, pickers);
  }
  if (holds && pressed_outside(ui, rect)) pickers.focus.reset();
  if (pickers.focus != kDateId) return;
  const Keys keys = picker_keys(ui, r.hovered);
  std::size_t& segment = pickers.segment;
  segment = std::min<std::size_t>(segment, 3);
  const auto by_days = [&](int n) {
    date = year_month_day{std::chrono::sys_days{date} + std::chrono::days{n}};
  };
  if (keys.step != 0) {
    if (segment == 0 || segment == 2) by_days(keys.step);
    if (segment == 1) date = add_months(date, keys.step);
    if (segment == 3) date = add_months(date, 12 * keys.step);
  }
  if (keys.move != 0) {
    const auto place = std::size_t(std::ranges::find(order, segment) - order.begin());
    segment = order[std::size_t(std::clamp<long>(long(place) + keys.move, 0, 3))];
    pickers.typed.clear();
  }
  if (!keys.character || *keys.character < '0' || *keys.character > '9') return;
  pickers.typed.push_back(*keys.character);
  const unsigned v = unsigned(std::stoul(pickers.typed.substr(0, 9)));
  if (segment == 3) {
    if (pickers.typed.size() >= 4) {
      const year_month_day moved{std::chrono::year{int(v)}, date.month(), date.day()};
      if (moved.ok()) date = moved;
      pickers.typed.clear();
    }
    return;
  }
  if (segment == 1) {
    const std::chrono::month m{std::clamp(v, 1u, 12u)};
    const year_month_day moved{date.year(), m, date.day()};
    date = moved.ok() ? moved : year_month_day{date.year(), m, std::chrono::day{1}};
  }
  if (segment == 2) {
    const year_month_day moved{date.year(), date.month(), std::chrono::day{std::max(v, 1u)}};
    if (v <= 31 && moved.ok()) date = moved;
  }
  if (pickers.typed.size() >= 2) pickers.typed.clear();
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::scheduler
