#pragma once
// One dialog window: its own native window shown by an immediate call each frame while the
// dialog is open. The show step names it, sizes and places it, frames it natively, keeps it in
// step with the theme and runs its body inside the frame: the drawn title bar when the theme
// draws captions, right-to-left mirroring and a scroll pane when the body does not fit.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/frames.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"

namespace skerrydownloadmanager::dialogs {

inline constexpr float kCaptionHeight = 32;
inline constexpr float kScrollBar = 17;
inline constexpr float kScrollStep = 16;

// Whether a body of size `content` needs scroll bars in a view of size `view`, decided in whole
// pixels with a tolerance of one.
struct Bars {
  bool vertical = false;
  bool horizontal = false;
  bool operator==(const Bars&) const = default;
};
Bars overflow(tk::Vec2 view, tk::Vec2 content, float pixels_per_point);
// Runs `body` with the content's top-left corner: the area's own when the content fits, else
// scrolled in a pane with bars, the wheel and the keyboard focus kept in view. `key` keeps the
// pane's place ("pane", "pane-focus", "pane-v", "pane-h").
void pane(tk::Ui& ui, tk::Id key, tk::Rect area, tk::Vec2 content,
          const std::function<void(tk::Pos2)>& body);

// The drawn title bar, filled in by the title-bar painter. It draws the bar over `bar`
// (screen points), reports the button clicked this frame and fills `hits` in pixels from the
// bar's top-left corner. The theme's title bar is drawn unless another one is installed.
enum class TitleButton : std::uint8_t { close, maximize, minimize, hide };
struct TitleButtonSlot {
  TitleButton kind;
  bool enabled = true;
};
using TitleBar = std::function<std::optional<TitleButton>(
    tk::Ui&, tk::Rect bar, std::string_view title, std::span<const TitleButtonSlot> buttons,
    win32::CaptionHits& hits)>;
void set_title_bar(TitleBar bar);
// Draws the bar at (x, y) with the width and registers its hits when `register_hits` is set.
std::optional<TitleButton> drawn_title(tk::Ui& ui, float x, float y, float width,
                                       std::string_view title,
                                       std::span<const TitleButtonSlot> buttons,
                                       bool register_hits);
// Minimizes the window of this pass.
void minimize(tk::Ui& window);

enum class Level : std::uint8_t {
  normal,    // `window`
  question,  // always on top, asks once for the focus
  notice,    // on top until seen, never takes the focus
};

struct Spec {
  std::string_view name;  // the window name, unique among open dialogs
  std::string title;      // translated
  tk::Vec2 base;          // the body's design size without caption and growth
  bool minimizable = false;
  Level level = Level::normal;
  bool seen = false;  // a notice the user has focused once
  // The dialog that opened this one, which takes the focus back when it closes; empty for the
  // main window.
  std::string_view owner = {};
};

// The body: the pass, the content width and the content's top-left corner.
using BodyCode = std::function<Code(tk::Ui&, float, tk::Pos2)>;
Code show_code(tk::Ui& main, const Spec& spec, const BodyCode& body);

// F: (tk::Ui&, float width, tk::Pos2 corner) -> Outcome<T>.
template <typename T, typename F>
Outcome<T> show(tk::Ui& main, const Spec& spec, F&& body) {
  std::optional<T> value;
  const Code c = show_code(main, spec, [&](tk::Ui& ui, float width, tk::Pos2 at) {
    Outcome<T> o = body(ui, width, at);
    if (auto* d = std::get_if<Done<T>>(&o)) value = std::move(d->value);
    return code_of(o);
  });
  if (c == Code::done && value) return Done<T>{std::move(*value)};
  if (c == Code::open) return Open{};
  return Closed{};
}

template <typename T, typename F>
Outcome<T> window(tk::Ui& main, std::string_view name, std::string title, tk::Vec2 base,
                  bool minimizable, F&& body, std::string_view owner = {}) {
  return show<T>(main, {name, std::move(title), base, minimizable, Level::normal, false, owner},
                 std::forward<F>(body));
}
template <typename T, typename F>
Outcome<T> question(tk::Ui& main, std::string_view name, std::string title, tk::Vec2 base,
                    bool minimizable, F&& body, std::string_view owner = {}) {
  return show<T>(main, {name, std::move(title), base, minimizable, Level::question, false, owner},
                 std::forward<F>(body));
}
template <typename T, typename F>
Outcome<T> notice(tk::Ui& main, std::string_view name, std::string title, tk::Vec2 base,
                  bool minimizable, bool seen, F&& body) {
  return show<T>(main, {name, std::move(title), base, minimizable, Level::notice, seen},
                 std::forward<F>(body));
}

// The dialog kinds without a result give this.
using Nothing = std::monostate;

}  // namespace skerrydownloadmanager::dialogs
