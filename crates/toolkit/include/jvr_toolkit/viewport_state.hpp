#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jvr_toolkit/access.hpp"
#include "jvr_toolkit/event.hpp"
#include "jvr_toolkit/input.hpp"
#include "jvr_toolkit/response.hpp"
#include "jvr_toolkit/viewport.hpp"

namespace tk {

// Keys the focused control keeps for itself instead of letting them move the focus.
struct KeyFilter {
  bool tab = false;
  bool horizontal = false;
  bool vertical = false;
  bool escape = false;
};

enum class FocusDirection : std::uint8_t { Next, Previous, Left, Right, Up, Down };

// Everything one viewport keeps from pass to pass: held input, the areas of the last pass,
// the press in progress and the focus.
class ViewportState {
 public:
  explicit ViewportState(Id id) : id_(id) {}

  Id id() const { return id_; }
  std::uint64_t pass_number() const { return pass_; }
  const InputState& input() const { return input_; }
  ViewportInfo& info() { return info_; }
  const ViewportInfo& info() const { return info_; }
  std::optional<Id> focused() const { return focus_; }
  std::vector<Event>& events() { return events_; }
  // Whether the pass's input could have changed what the program shows after it drew: any
  // event but the pointer's moves, also when a control took it out of the list.
  bool acted() const { return acted_; }
  std::vector<ViewportCommand> take_commands() { return std::exchange(commands_, {}); }
  std::optional<Cursor> cursor() const { return cursor_; }
  const std::optional<std::string>& tooltip() const { return tooltip_; }
  // Where a tooltip shown without the pointer stands; none: beside the pointer.
  const std::optional<Pos2>& tooltip_at() const { return tooltip_at_; }
  // This pass's tree; it stays readable until the next pass begins.
  AccessTree& access() { return access_; }
  const AccessTree& access() const { return access_; }
  std::uint64_t shown_in_frame = 0;  // the root frame that last ran this viewport

  // The pass's events are applied in order against the previous pass's areas.
  void begin_pass(std::vector<Event> events, double time);
  // Keyboard focus moves after the controls had their chance at the keys.
  void end_pass();
  // The last pass once more, with the same held state and no events.
  void redo_pass();

  Response interact(Rect rect, Id id, Sense sense);
  void hover_text(Response& r, std::string_view text, double* wait_left);
  void text_at(Pos2 at, std::string_view text) {
    tooltip_ = std::string(text);
    tooltip_at_ = at;
  }
  void set_layer(Layer l) { layer_ = l; }
  Layer layer() const { return layer_; }
  void set_cursor(Cursor c) { cursor_ = c; }
  void command(ViewportCommand c) { commands_.push_back(std::move(c)); }

  void request_focus(Id id) { focus_request_ = id; }
  void surrender_focus(Id id);
  void move_focus(FocusDirection d) { move_request_ = d; }
  // At the pass's end, the first focusable area after this one in pass order takes the focus
  // (the first of all when none follows, or when the area was not in the pass).
  void move_focus_after(Id id) { after_request_ = id; }
  // The focus the controls saw in the previous pass.
  std::optional<Id> previous_focus() const { return prev_focus_; }
  void set_key_filter(Id id, KeyFilter f) { filters_[id] = f; }

  static constexpr float kClickSlop = 6;  // points the pointer may move in a click
  static constexpr double kHoverDelay = 0.5;
  static constexpr double kMultiClickGap = 0.4;

 private:
  struct Area {
    Id id;
    Rect rect;
    Layer layer;
    Sense sense;
  };
  struct Press {
    Id target;  // none when the press began on no area
    PointerButton button;
    Pos2 origin;
    bool far = false;        // moved beyond the click slop
    bool announced = false;  // drag start reported
  };
  struct Click {
    Id id;
    PointerButton button;
    int count = 1;
  };

  const Area* topmost(const std::vector<Area>& areas, Pos2 p, bool pressable) const;
  void apply_pointer(const Event& e);
  void step_focus(FocusDirection d);

  Id id_;
  std::uint64_t pass_ = 0;
  InputState input_;
  ViewportInfo info_;
  std::vector<Event> events_;
  bool acted_ = false;
  std::vector<ViewportCommand> commands_;
  Layer layer_ = Layer::Middle;
  std::vector<Area> areas_;
  std::vector<Area> last_areas_;
  std::optional<Id> hovered_;
  std::optional<Id> hover_since_id_;
  double hover_since_ = 0;
  std::optional<Press> press_;
  std::vector<Click> clicks_;         // this pass's clicks
  std::vector<Id> drag_stops_;        // this pass's ends of drags
  std::optional<Pos2> last_pointer_;  // pointer at the last pass's end, for drag deltas
  Click last_click_{};
  double last_click_time_ = -1;
  Pos2 last_click_pos_;
  std::optional<Id> focus_;
  std::optional<Id> prev_focus_;  // the focus the controls saw in the last pass
  std::optional<Id> seen_focus_;
  std::optional<Id> focus_request_;
  std::optional<FocusDirection> move_request_;
  std::optional<Id> after_request_;
  std::vector<std::pair<Id, Rect>> focusables_;
  std::unordered_map<Id, KeyFilter> filters_;
  std::optional<Cursor> cursor_;
  std::optional<std::string> tooltip_;
  std::optional<Pos2> tooltip_at_;
  AccessTree access_;
};

}  // namespace tk
