/*
 * Keeps the undo and redo stacks and holds each editor's state in the context's memory under a key
 * made from its id. undo and redo take the present point, push it on the other stack and hand back
 * the one to restore, while add clears the redos because a new edit makes them stale.
 */
#include "jvr_toolkit/edit/state.hpp"

namespace tk::edit {

namespace {
Id key_of(Id editor) {
  return Memory::control_key(editor, "editor-state");
}
}  // namespace

void Undoer::add(UndoPoint p) {
  if (!undos_.empty() && undos_.back() == p) return;
  undos_.push_back(std::move(p));
  if (undos_.size() > kLimit) undos_.erase(undos_.begin());
  redos_.clear();
}

bool Undoer::can_undo(const UndoPoint& now) const {
  // undo drops points equal to now, so one differing point anywhere is enough.
  for (auto it = undos_.rbegin(); it != undos_.rend(); ++it)
    if (!(*it == now)) return true;
  return false;
}

bool Undoer::can_redo(const UndoPoint& now) const {
  for (auto it = redos_.rbegin(); it != redos_.rend(); ++it)
    if (!(*it == now)) return true;
  return false;
}

std::optional<UndoPoint> Undoer::undo(const UndoPoint& now) {
  while (!undos_.empty() && undos_.back() == now)
    undos_.pop_back();
  if (undos_.empty()) return std::nullopt;
  UndoPoint back = std::move(undos_.back());
  undos_.pop_back();
  redos_.push_back(now);
  return back;
}

std::optional<UndoPoint> Undoer::redo(const UndoPoint& now) {
  while (!redos_.empty() && redos_.back() == now)
    redos_.pop_back();
  if (redos_.empty()) return std::nullopt;
  UndoPoint next = std::move(redos_.back());
  redos_.pop_back();
  // Pushed directly, because add would clear the redos still waiting.
  undos_.push_back(now);
  return next;
}

std::optional<EditorState> load(const Context& ctx, Id editor) {
  return const_cast<Context&>(ctx).memory().get<EditorState>(key_of(editor));
}

void store(Context& ctx, Id editor, EditorState state) {
  ctx.memory().set(key_of(editor), std::move(state));
}

}  // namespace tk::edit
