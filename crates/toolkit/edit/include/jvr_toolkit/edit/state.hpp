#pragma once
// What an editor keeps from frame to frame under its id: caret and anchor as character
// indices (Unicode scalar values), the remembered horizontal position of vertical moves,
// the undo history and the scroll offsets.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/id.hpp"

namespace tk::edit {

struct CharRange {
  std::size_t caret = 0;   // the end that moves
  std::size_t anchor = 0;  // the end that stays
  std::optional<float> x;  // where vertical moves aim, once one was made

  static CharRange at(std::size_t i) { return {i, i, std::nullopt}; }
  std::size_t lo() const { return caret < anchor ? caret : anchor; }
  std::size_t hi() const { return caret < anchor ? anchor : caret; }
  bool empty() const { return caret == anchor; }
  bool operator==(const CharRange&) const = default;
};

// One point of the undo history.
struct UndoPoint {
  CharRange range;
  std::string text;
  bool operator==(const UndoPoint& o) const {
    return range.caret == o.range.caret && range.anchor == o.range.anchor && text == o.text;
  }
};

// Points saved before changes; undo goes back to the newest one that differs from now.
class Undoer {
 public:
  static constexpr std::size_t kLimit = 100;

  void add(UndoPoint p);
  bool can_undo(const UndoPoint& now) const;
  bool can_redo(const UndoPoint& now) const;
  std::optional<UndoPoint> undo(const UndoPoint& now);
  std::optional<UndoPoint> redo(const UndoPoint& now);
  bool operator==(const Undoer&) const = default;

 private:
  std::vector<UndoPoint> undos_;
  std::vector<UndoPoint> redos_;
};

// What the last change was, so that a run of typing undoes as one step.
enum class LastEdit : std::uint8_t { none, typing, other };

struct EditorState {
  std::optional<CharRange> range;  // none: the caret goes to the end of the text
  Undoer undoer;
  LastEdit last = LastEdit::none;
  float scroll_x = 0;  // points the single-line text is shifted left by
};

// The state stored under the editor's id, if any.
std::optional<EditorState> load(const Context& ctx, Id editor);
void store(Context& ctx, Id editor, EditorState state);

}  // namespace tk::edit
