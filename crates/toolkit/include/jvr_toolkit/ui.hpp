#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "jvr_toolkit/context.hpp"

namespace tk {

// One pass of one viewport: its input, its interaction areas and focus, its painters and
// the viewports it shows.
class Ui {
 public:
  Ui(Context& ctx, ViewportState& viewport, ViewportHost* host)
      : ctx_(ctx), vp_(viewport), host_(host) {}

  Id viewport_id() const { return vp_.id(); }
  std::uint64_t pass_number() const { return vp_.pass_number(); }
  std::uint64_t frame_number() const { return ctx_.frame_number(); }
  double time() const { return vp_.input().time; }
  const InputState& input() const { return vp_.input(); }
  // The pass's input in order; controls may read, remove or replace events.
  std::vector<Event>& events() { return vp_.events(); }
  Memory& memory() { return ctx_.memory(); }
  Context& context() { return ctx_; }
  const ViewportInfo& info() const { return vp_.info(); }
  bool close_requested() const { return vp_.info().close_requested; }

  Response interact(Rect rect, Id id, Sense sense) {
    ctx_.check_thread();
    return vp_.interact(rect, id, sense);
  }
  // Shows the text beside a response hovered long enough; asks for the frame that shows it.
  void hover_text(Response& r, std::string_view text);
  // Shows the text as a tooltip at once, its top-left corner at `at`, wherever the pointer is.
  void text_at(Pos2 at, std::string_view text) { vp_.text_at(at, text); }
  void set_cursor(Cursor c) { vp_.set_cursor(c); }
  void set_layer(Layer l) { vp_.set_layer(l); }
  Layer layer() const { return vp_.layer(); }
  ImDrawList* painter(Layer l) { return host_ ? host_->painter(vp_.id(), l) : nullptr; }

  std::optional<Id> focused() const { return vp_.focused(); }
  void request_focus(Id id) { vp_.request_focus(id); }
  void surrender_focus(Id id) { vp_.surrender_focus(id); }
  void move_focus(FocusDirection d) { vp_.move_focus(d); }
  void move_focus_after(Id id) { vp_.move_focus_after(id); }
  std::optional<Id> previous_focus() const { return vp_.previous_focus(); }
  // Called each pass by the focused control for the keys it keeps.
  void set_key_filter(Id id, KeyFilter f) { vp_.set_key_filter(id, f); }

  // The pass's accessibility tree of this viewport.
  AccessTree& access() { return vp_.access(); }
  // Fills the response's node: its information, rectangle and focus.
  AccessNode& describe(const Response& r, const WidgetInfo& info);

  void command(ViewportCommand c) { vp_.command(std::move(c)); }
  // A command to another viewport, carried out after that viewport's next pass.
  void command_to(Id viewport, ViewportCommand c);
  // Counted from the start of this pass, so a frame that asks each time keeps its rate.
  void request_repaint(std::chrono::duration<double> after = {}) {
    ctx_.request_repaint(vp_.id(), after, time());
  }
  void request_discard(std::string reason) { ctx_.request_discard(std::move(reason)); }
  // Leaves by the system clipboard when the frame ends.
  void copy_text(std::string text) { ctx_.copy_text(std::move(text)); }

  // Runs the viewport's content now, in its own window, and returns what it returned.
  template <typename F>
  std::invoke_result_t<F, Ui&> show_viewport_immediate(Id id, const ViewportBuilder& builder,
                                                       F&& f) {
    using R = std::invoke_result_t<F, Ui&>;
    if constexpr (std::is_void_v<R>) {
      ctx_.run_viewport(host_, id, builder, [&](Ui& ui) { f(ui); });
    } else {
      std::optional<R> out;
      ctx_.run_viewport(host_, id, builder, [&](Ui& ui) { out.emplace(f(ui)); });
      return std::move(*out);
    }
  }

 private:
  Context& ctx_;
  ViewportState& vp_;
  ViewportHost* host_;
};

}  // namespace tk
