#include "jvr_toolkit/viewport_state.hpp"

#include <algorithm>
#include <cmath>

namespace tk {
namespace {

bool has_key_press(const std::vector<Event>& events, Key key) {
  return std::ranges::any_of(events, [&](const Event& e) { return is_key_press(e, key); });
}

}  // namespace

void ViewportState::begin_pass(std::vector<Event> events, double time) {
  ++pass_;
  input_.time = time;
  prev_focus_ = seen_focus_;
  last_areas_ = std::move(areas_);
  areas_.clear();
  focusables_.clear();
  filters_.clear();
  clicks_.clear();
  drag_stops_.clear();
  cursor_.reset();
  tooltip_.reset();
  tooltip_at_.reset();
  access_.clear();
  last_pointer_ = input_.pointer;
  events_ = std::move(events);
  acted_ = std::ranges::any_of(events_, [](const Event& e) {
    return !std::holds_alternative<ev::PointerMoved>(e) &&
           !std::holds_alternative<ev::PointerGone>(e) &&
           !std::holds_alternative<ev::FramePress>(e);
  });
  for (const Event& e : events_) {
    input_.apply(e);
    apply_pointer(e);
  }
  hovered_.reset();
  if (input_.pointer)
    if (const Area* a = topmost(last_areas_, *input_.pointer, false)) hovered_ = a->id;
  if (hovered_ != hover_since_id_) {
    hover_since_id_ = hovered_;
    hover_since_ = time;
  }
  seen_focus_ = focus_;
}

void ViewportState::redo_pass() {
  begin_pass({}, input_.time);
}

const ViewportState::Area* ViewportState::topmost(const std::vector<Area>& areas, Pos2 p,
                                                  bool pressable) const {
  const Area* best = nullptr;
  // Later areas lie above earlier ones of the same layer.
  for (const Area& a : areas) {
    if (!a.rect.contains(p)) continue;
    if (pressable && !a.sense.click && !a.sense.drag) continue;
    if (!best || a.layer >= best->layer) best = &a;
  }
  return best;
}

void ViewportState::apply_pointer(const Event& e) {
  if (const auto* m = std::get_if<ev::PointerMoved>(&e)) {
    if (press_ && !press_->far && (m->pos - press_->origin).length() >= kClickSlop)
      press_->far = true;
    return;
  }
  const auto* b = std::get_if<ev::PointerButton>(&e);
  if (!b) return;
  if (b->pressed) {
    const Area* a = topmost(last_areas_, b->pos, true);
    press_ = Press{a ? a->id : Id{}, b->button, b->pos};
    if (b->button == PointerButton::Primary) {
      if (a && a->sense.focusable)
        focus_ = a->id;
      else
        focus_.reset();
    }
    return;
  }
  if (!press_ || press_->button != b->button) return;
  Press p = *press_;
  press_.reset();
  if ((b->pos - p.origin).length() >= kClickSlop) p.far = true;
  if (p.far) {
    drag_stops_.push_back(p.target);
    return;
  }
  if (p.target.is_none()) return;
  auto a = std::ranges::find_if(last_areas_, [&](const Area& x) { return x.id == p.target; });
  if (a == last_areas_.end() || !a->rect.contains(b->pos)) return;
  Click c{p.target, p.button, 1};
  const double at = b->ms ? *b->ms / 1000.0 : input_.time;
  if (last_click_.id == c.id && last_click_.button == c.button &&
      at - last_click_time_ <= kMultiClickGap && (b->pos - last_click_pos_).length() < kClickSlop)
    c.count = last_click_.count + 1;
  clicks_.push_back(c);
  last_click_ = c;
  last_click_time_ = at;
  last_click_pos_ = b->pos;
}

Response ViewportState::interact(Rect rect, Id id, Sense sense) {
  areas_.push_back({id, rect, layer_, sense});
  if (sense.focusable) focusables_.emplace_back(id, rect);

  Response r;
  r.id = id;
  r.rect = rect;
  r.sense = sense;
  r.pointer_pos = input_.pointer;
  const bool pressing = press_ && press_->target == id;
  r.hovered = hovered_ == id && (!press_ || pressing);
  if (pressing) r.press_origin = press_->origin;
  r.pointer_down = pressing && press_->button == PointerButton::Primary &&
                   input_.button_down(PointerButton::Primary);

  for (const Click& c : clicks_) {
    if (c.id != id) continue;
    if (c.button == PointerButton::Primary && sense.click) {
      r.clicked = true;
      r.click_source = ClickSource::Pointer;
      r.double_clicked = r.double_clicked || c.count == 2;
      r.triple_clicked = r.triple_clicked || c.count == 3;
    } else if (c.button == PointerButton::Secondary && (sense.click || sense.drag)) {
      r.secondary_clicked = true;
    }
  }
  // Enter or Space that no earlier control took out of the list clicks the focused control.
  if (sense.click && !r.clicked && focus_ == id &&
      (has_key_press(events_, Key::Enter) || has_key_press(events_, Key::Space))) {
    r.clicked = true;
    r.click_source = ClickSource::Keyboard;
  }
  for (const Event& e : events_) {
    const auto* a = std::get_if<ev::Accessibility>(&e);
    if (!a || a->target != id) continue;
    if (a->action == ev::Action::Click && sense.click && !r.clicked) {
      r.clicked = true;
      r.click_source = ClickSource::Assistive;
    } else if (a->action == ev::Action::Focus && sense.focusable) {
      focus_request_ = id;
    } else if (a->action == ev::Action::Blur && focus_ == id) {
      focus_.reset();
    }
  }

  if (sense.drag) {
    if (pressing && press_->far && press_->button == PointerButton::Primary) {
      if (!press_->announced) {
        press_->announced = true;
        r.drag_started = true;
      }
      r.dragged = true;
      if (input_.pointer && last_pointer_) r.drag_delta = *input_.pointer - *last_pointer_;
    }
    r.drag_stopped = std::ranges::find(drag_stops_, id) != drag_stops_.end();
  }

  r.has_focus = focus_ == id;
  r.gained_focus = r.has_focus && prev_focus_ != id;
  r.lost_focus = prev_focus_ == id && !r.has_focus;
  return r;
}

void ViewportState::hover_text(Response& r, std::string_view text, double* wait_left) {
  if (!r.hovered) return;
  const double shown_for = input_.time - hover_since_;
  if (shown_for >= kHoverDelay) {
    r.hover_text = std::string(text);
    tooltip_ = r.hover_text;
  } else if (wait_left) {
    *wait_left = kHoverDelay - shown_for;
  }
}

void ViewportState::surrender_focus(Id id) {
  if (focus_ == id) focus_.reset();
}

void ViewportState::end_pass() {
  access_.tell_apart();
  access_.escape_texts();
  // The shell draws tooltips with a font of its own, past the text layer.
  if (tooltip_) visible_in_place(*tooltip_);
  // A focused control that did not come back this pass is gone.
  if (focus_ &&
      std::ranges::none_of(focusables_, [&](const auto& f) { return f.first == *focus_; }))
    focus_.reset();
  if (focus_request_) focus_ = std::exchange(focus_request_, std::nullopt);

  const KeyFilter kept = focus_ && filters_.contains(*focus_) ? filters_.at(*focus_) : KeyFilter{};
  for (const Event& e : events_) {
    const auto* k = std::get_if<ev::Key>(&e);
    if (!k || !k->pressed) continue;
    const Modifiers mods = k->modifiers;
    if (k->key == Key::Tab && !mods.ctrl && !mods.alt && !kept.tab) {
      step_focus(mods.shift ? FocusDirection::Previous : FocusDirection::Next);
    } else if (k->key == Key::Escape && mods.none() && !kept.escape) {
      focus_.reset();
    } else if (mods.none() && focus_) {
      if (k->key == Key::ArrowLeft && !kept.horizontal) step_focus(FocusDirection::Left);
      if (k->key == Key::ArrowRight && !kept.horizontal) step_focus(FocusDirection::Right);
      if (k->key == Key::ArrowUp && !kept.vertical) step_focus(FocusDirection::Up);
      if (k->key == Key::ArrowDown && !kept.vertical) step_focus(FocusDirection::Down);
    }
  }
  if (move_request_) step_focus(*std::exchange(move_request_, std::nullopt));
  if (auto after = std::exchange(after_request_, std::nullopt)) {
    auto from = std::ranges::find_if(areas_, [&](const Area& a) { return a.id == *after; });
    auto next =
        from == areas_.end()
            ? areas_.end()
            : std::find_if(from + 1, areas_.end(), [](const Area& a) { return a.sense.focusable; });
    if (next != areas_.end())
      focus_ = next->id;
    else if (!focusables_.empty())
      focus_ = focusables_.front().first;
  }
}

void ViewportState::step_focus(FocusDirection d) {
  if (focusables_.empty()) return;
  const auto n = static_cast<std::ptrdiff_t>(focusables_.size());
  auto at =
      focus_ ? std::ranges::find_if(focusables_, [&](const auto& f) { return f.first == *focus_; })
             : focusables_.end();
  const std::ptrdiff_t i = at - focusables_.begin();
  if (d == FocusDirection::Next) {
    focus_ = focusables_[at == focusables_.end() ? 0 : (i + 1) % n].first;
    return;
  }
  if (d == FocusDirection::Previous) {
    focus_ = focusables_[at == focusables_.end() ? n - 1 : (i + n - 1) % n].first;
    return;
  }
  if (at == focusables_.end()) return;
  const Pos2 from = at->second.center();
  std::optional<Id> best;
  float best_score = 0;
  for (const auto& [fid, frect] : focusables_) {
    if (fid == at->first) continue;
    const Vec2 v = frect.center() - from;
    float along = 0;
    float across = 0;
    switch (d) {
      case FocusDirection::Left:
        along = -v.x, across = v.y;
        break;
      case FocusDirection::Right:
        along = v.x, across = v.y;
        break;
      case FocusDirection::Up:
        along = -v.y, across = v.x;
        break;
      default:
        along = v.y, across = v.x;
        break;
    }
    if (along <= 0) continue;
    // Straight on counts more than off to the side.
    const float score = along * along + 4 * across * across;
    if (!best || score < best_score) best = fid, best_score = score;
  }
  if (best) focus_ = best;
}

}  // namespace tk
