#include "skerrydownloadmanager/scale/scale.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/win32/work_area.hpp"
#include "skerrydownloadmanager/winui/shortcuts.hpp"

namespace skerrydownloadmanager::scale {
namespace {

std::optional<double> number(std::string_view text) {
  text = kiln_text::trim_ascii(text);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::optional<std::string_view> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string_view(v);
}

int to_pixel(float v) {
  if (std::isnan(v)) return 0;
  const float r = std::round(v);
  using L = std::numeric_limits<int>;
  if (r >= static_cast<float>(L::max())) return L::max();
  if (r <= static_cast<float>(L::min())) return L::min();
  return static_cast<int>(r);
}

std::uint16_t step_up(std::uint16_t current) {
  auto it = std::ranges::find(kSteps, current);
  if (it == kSteps.end()) it = kSteps.begin();
  return std::next(it) == kSteps.end() ? *it : *std::next(it);
}

std::uint16_t step_down(std::uint16_t current) {
  auto it = std::ranges::find(kSteps, current);
  if (it == kSteps.end()) it = kSteps.begin();
  return it == kSteps.begin() ? *it : *std::prev(it);
}

// Takes the Ctrl presses of the key out of the input; true when there was one.
bool take_command_key(tk::Ui& ui, tk::Key key) {
  return std::erase_if(ui.events(), [&](const tk::Event& e) {
           const auto* k = std::get_if<tk::ev::Key>(&e);
           return k && k->pressed && k->key == key && k->modifiers.command;
         }) > 0;
}

}  // namespace

std::uint16_t nearest_step(double percent) {
  std::uint16_t best = 100;
  double distance = std::abs(percent - 100);
  for (std::uint16_t step : kSteps) {
    const double d = std::abs(percent - step);
    if (d < distance) best = step, distance = d;
  }
  return best;
}

std::optional<float> parse_zoom(std::string_view text) {
  const auto v = number(text);
  if (!v || *v < 0.5 || *v > 4.0) return std::nullopt;
  return static_cast<float>(*v);
}

std::optional<tk::Vec2> parse_screen(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = number(text.substr(0, x));
  const auto h = number(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return tk::Vec2{static_cast<float>(*w), static_cast<float>(*h)};
}

std::optional<float> test_zoom() {
  static const std::optional<float> value = [] {
    const auto text = env("JVR_ZOOM");
    return text ? parse_zoom(*text) : std::nullopt;
  }();
  return value;
}

std::optional<tk::Vec2> test_screen() {
  static const std::optional<tk::Vec2> value = [] {
    const auto text = env("JVR_TEST_SCREEN");
    return text ? parse_screen(*text) : std::nullopt;
  }();
  return value;
}

float startup(std::uint16_t setting) {
  if (const auto z = test_zoom()) return *z;
  return static_cast<float>(nearest_step(setting)) / 100;
}

void start(tk::Context& ctx, float factor) {
  ctx.set_zoom_option(factor);
}

void set(tk::Context& ctx, std::uint16_t percent) {
  ctx.change_zoom(static_cast<float>(nearest_step(percent)) / 100);
}

std::uint16_t of_zoom(float factor) {
  const double percent = std::clamp(std::round(double(factor) * 100), 0.0, 1000.0);
  return nearest_step(std::isnan(percent) ? 0 : percent);
}

void keys(tk::Ui& ui) {
  const std::uint16_t current = of_zoom(ui.context().zoom());
  std::optional<std::uint16_t> target;
  // The table's key with Ctrl, whatever else is held, as the other sizes' keys are taken.
  if (take_command_key(ui, winui::shortcut_of(winui::Binding::NaturalSize).key))
    target = 100;
  else if (take_command_key(ui, tk::Key::Plus) || take_command_key(ui, tk::Key::Equals))
    target = step_up(current);
  else if (take_command_key(ui, tk::Key::Minus))
    target = step_down(current);
  if (target && *target != current) set(ui.context(), *target);
}

std::optional<tk::Vec2> room(tk::Ui& ui, float x, float y) {
  const float ppp = ui.info().pixels_per_point;
  const float zoom = ui.context().zoom();
  if (const auto screen = test_screen())
    return tk::Vec2{screen->x / ppp - 16 / zoom, (screen->y - 40) / ppp - 40 / zoom};
  const auto area = win32::work_area(to_pixel(x * ppp), to_pixel(y * ppp));
  if (!area) return std::nullopt;
  return tk::Vec2{float(area->right - area->left) / ppp - 16 / zoom,
                  float(area->bottom - area->top) / ppp - 40 / zoom};
}

std::optional<tk::Rect> work_area(tk::Ui& ui, float x, float y) {
  if (tk::offscreen()) return std::nullopt;
  const float ppp = ui.info().pixels_per_point;
  const auto area = win32::work_area(to_pixel(x * ppp), to_pixel(y * ppp));
  if (!area) return std::nullopt;
  return tk::Rect{{float(area->left) / ppp, float(area->top) / ppp},
                  {float(area->right) / ppp, float(area->bottom) / ppp}};
}

void fit_window(tk::Ui& ui, float min_width, float min_height, std::optional<tk::Vec2> content) {
  const tk::ViewportInfo& info = ui.info();
  if (!info.inner_rect || !info.outer_rect || info.maximized) return;
  const tk::Rect inner = *info.inner_rect;
  const tk::Rect outer = *info.outer_rect;
  const tk::Pos2 c = outer.center();
  const auto r = room(ui, c.x, c.y);
  if (!r) return;
  const float wide = std::max(r->x, 120.f);
  const float high = std::max(r->y, 120.f);
  float cap_w = 0;
  float cap_h = 0;
  if (content) {
    // Content that cannot fit one way brings a scroll bar the other way.
    cap_w = std::min(content->x + (content->y > high ? 17.f : 0.f), wide);
    cap_h = std::min(content->y + (content->x > wide ? 17.f : 0.f), high);
  } else {
    cap_w = std::min(inner.width(), wide);
    cap_h = std::min(inner.height(), high);
  }
  const float new_w = std::max(cap_w, std::min(min_width, r->x));
  const float new_h = std::max(cap_h, std::min(min_height, r->y));
  if (tk::Vec2{new_w - inner.width(), new_h - inner.height()}.length() > 0.5f)
    ui.command(tk::cmd::Resize{{new_w, new_h}});
  const auto area = work_area(ui, c.x, c.y);
  if (!area) return;
  const float outer_w = outer.width() - inner.width() + new_w;
  const float outer_h = outer.height() - inner.height() + new_h;
  const float x = std::max(std::min(outer.min.x, area->max.x - outer_w), area->min.x);
  const float y = std::max(std::min(outer.min.y, area->max.y - outer_h), area->min.y);
  if (tk::Vec2{x - outer.min.x, y - outer.min.y}.length() > 0.5f) ui.command(tk::cmd::Move{{x, y}});
}

tk::Vec2 into_view(tk::Rect r, tk::Rect view, bool rtl) {
  auto axis = [](float r0, float r1, float v0, float v1) {
    if (r0 < v0) return r0 - v0 - 4;
    if (r1 > v1) return std::min(r1 - v1 + 4, r0 - v0);
    return 0.f;
  };
  tk::Vec2 d{axis(r.min.x, r.max.x, view.min.x, view.max.x),
             axis(r.min.y, r.max.y, view.min.y, view.max.y)};
  if (rtl) d.x = -d.x;
  return d;
}

}  // namespace skerrydownloadmanager::scale
