/*
 * Turns one input event into a caret move, a text edit or a copy, working on the caller's string
 * and EditorState. handle first gets a valid range, then tries text, paste, copy and cut, and last
 * the pressed keys. Edits go through replace, which saves the undo point before it touches the
 * text. Positions are character indices, turned into bytes just where the string is cut. Plain
 * Left and Right, and Up and Down, ask LineCarets for screen positions one line at a time, while
 * word steps follow the text's order.
 */
#include "jvr_toolkit/edit/keys.hpp"

#include <cmath>

#include "jvr_toolkit/edit/carets.hpp"
#include "jvr_toolkit/edit/text.hpp"

namespace tk::edit {

namespace {

// Indices into the result count from line_start, so callers subtract it going in and add it coming
// out.
LineCarets line_carets(std::string_view text, std::size_t line_start, std::size_t line_end,
                       const KeyOptions& o, const Measure& m) {
  return LineCarets(shown_text(chars(text, line_start, line_end), o.password), m);
}

// A state with no range yet starts with the caret at the text's end. The clamp is needed because
// the caller owns the string and may have shortened it since the last event: caret 5 in a text now
// 3 long becomes 3.
CharRange& range_of(EditorState& s, std::string_view text) {
  if (!s.range) s.range = CharRange::at(char_count(text));
  const std::size_t n = char_count(text);
  if (s.range->caret > n) s.range->caret = n;
  if (s.range->anchor > n) s.range->anchor = n;
  return *s.range;
}

void move_to(CharRange& r, std::size_t to, bool extend) {
  r.caret = to;
  if (!extend) r.anchor = to;
}

// Replaces the characters lo..hi, saving an undo point first unless a run of typing goes on.
void replace(EditorState& s, std::string& text, std::size_t lo, std::size_t hi,
             std::string_view with, bool typing) {
  CharRange& r = range_of(s, text);
  // The point holds the text and selection as they were, so it must be taken before the edit.
  // Typing "a" then "b" saves one point, at "a", and one undo removes both.
  if (!typing || s.last != LastEdit::typing) s.undoer.add({r, text});
  const std::size_t a = byte_of(text, lo);
  const std::size_t b = byte_of(text, hi);
  text.replace(a, b - a, with);
  r = CharRange::at(lo + char_count(with));
  s.last = typing ? LastEdit::typing : LastEdit::other;
}

std::string one_line(std::string_view what) {
  std::string out;
  for (std::size_t i = 0; i < what.size(); ++i) {
    // The \r of a pair is dropped and its \n becomes the space, so a pair gives one space and not
    // two.
    if (what[i] == '\r' && i + 1 < what.size() && what[i + 1] == '\n') continue;
    out += (what[i] == '\r' || what[i] == '\n') ? ' ' : what[i];
  }
  return out;
}

std::string lf_only(std::string_view what) {
  std::string out;
  for (std::size_t i = 0; i < what.size(); ++i) {
    // Only the \r of a pair goes; one with no \n after it stays.
    if (what[i] == '\r' && i + 1 < what.size() && what[i + 1] == '\n') continue;
    out += what[i];
  }
  return out;
}

// Left or Right: the caret next to this one on the screen; past the line's end the line
// beside it, in the text's order.
std::size_t visual_step(std::string_view text, std::size_t index, bool right, const KeyOptions& o,
                        const Measure& m) {
  const auto [start, end] = line_at(text, index);
  // No answer means the caret is already at that edge of the line on the screen.
  if (const auto to = line_carets(text, start, end, o, m).beside(index - start, right))
    return start + *to;
  // Here end is the index of the line's \n, so end + 1 opens the next line.
  if (right) return end < char_count(text) ? end + 1 : index;
  return start > 0 ? start - 1 : index;
}

// A selection collapses to its end on that side of the screen; across lines, to its end in
// the text's order.
std::size_t side_of(std::string_view text, const CharRange& r, bool right, const KeyOptions& o,
                    const Measure& m) {
  const auto [start, end] = line_at(text, r.lo());
  if (r.hi() > end) return right ? r.hi() : r.lo();
  const LineCarets carets = line_carets(text, start, end, o, m);
  // In a right-to-left run the lower index can lie further right. With lo at x 40 and hi at x 30,
  // lo_left is false, so Right gives lo and Left gives hi.
  const bool lo_left = carets.x(r.lo() - start) <= carets.x(r.hi() - start);
  return right == lo_left ? r.hi() : r.lo();
}

// Up or Down: the same remembered x on the line above or below.
bool vertical(EditorState& s, std::string_view text, bool down, bool extend, const KeyOptions& o,
              const Measure& m) {
  CharRange& r = range_of(s, text);
  const auto [start, end] = line_at(text, r.caret);
  // The x of the first step is kept through a whole run of Up and Down, so passing a short line
  // does not lose the column. Left, Right, Home and End reset it.
  const float x = r.x.value_or(caret_x(text, r.caret, o, m));
  const std::size_t n = char_count(text);
  std::size_t to = 0;
  if (down) {
    // With no line below, Down goes to the end of the text, as Up on the first line goes to index
    // 0.
    if (end >= n) {
      to = n;
    } else {
      const auto [ns, ne] = line_at(text, end + 1);
      to = index_at_x(text, ns, ne, x, o, m);
    }
  } else {
    if (start == 0) {
      to = 0;
    } else {
      const auto [ps, pe] = line_at(text, start - 1);
      to = index_at_x(text, ps, pe, x, o, m);
    }
  }
  move_to(r, to, extend);
  r.x = x;
  return true;
}

}  // namespace

std::string shown_text(std::string_view text, bool password) {
  if (!password) return std::string(text);
  std::string out;
  // One mask per character keeps each index at the same place in the shown text as in the real
  // one.
  for (std::size_t i = char_count(text); i > 0; --i)
    out += kMask;
  return out;
}

float caret_x(std::string_view text, std::size_t index, const KeyOptions& o, const Measure& m) {
  const auto [start, end] = line_at(text, index);
  return line_carets(text, start, end, o, m).x(index - start);
}

std::size_t index_at_x(std::string_view text, std::size_t line_start, std::size_t line_end, float x,
                       const KeyOptions& o, const Measure& m) {
  return line_start + line_carets(text, line_start, line_end, o, m).nearest(x);
}

void insert(EditorState& s, std::string& text, std::string_view what, const KeyOptions& o,
            bool typing) {
  const std::string clean = o.multiline ? lf_only(what) : one_line(what);
  CharRange& r = range_of(s, text);
  // Stops before replace, which could save an undo point for an edit that changes nothing.
  if (clean.empty() && r.empty()) return;
  replace(s, text, r.lo(), r.hi(), clean, typing);
}

Outcome handle(EditorState& s, std::string& text, const Event& e, const KeyOptions& o,
               const Measure& m) {
  Outcome out;
  // r refers into s.range, so it follows the changes replace makes, while n stays the length
  // before any edit.
  CharRange& r = range_of(s, text);
  const std::size_t n = char_count(text);
  const std::string before = text;
  auto done = [&] {
    out.handled = true;
    // Comparing the texts lets a key be handled without a change, such as Backspace at index 0 or
    // undo with no history.
    out.changed = text != before;
    return out;
  };

  if (const auto* t = std::get_if<ev::Text>(&e)) {
    if (t->text.empty()) return out;
    insert(s, text, t->text, o, true);
    return done();
  }
  if (const auto* p = std::get_if<ev::Paste>(&e)) {
    insert(s, text, p->text, o, false);
    return done();
  }
  if (std::holds_alternative<ev::Copy>(e) || std::holds_alternative<ev::Cut>(e)) {
    // For a password the event still counts as handled, but out.copy stays unset and the text is
    // kept.
    if (!o.password && !r.empty()) {
      out.copy = std::string(chars(text, r.lo(), r.hi()));
      if (std::holds_alternative<ev::Cut>(e)) replace(s, text, r.lo(), r.hi(), "", false);
    }
    return done();
  }
  const auto* k = std::get_if<ev::Key>(&e);
  if (!k || !k->pressed) return out;
  const Modifiers& mod = k->modifiers;
  const bool word = mod.ctrl || mod.command;
  const bool extend = mod.shift;
  if (mod.alt) return out;

  switch (k->key.code()) {
    case Key::ArrowLeft:
    case Key::ArrowRight: {
      const bool right = k->key.code() == Key::ArrowRight;
      std::size_t to = 0;
      // Without Shift a selection collapses and the caret goes no further. A word step starts from
      // the caret even when text is selected.
      if (!extend && !word && !r.empty())
        to = side_of(text, r, right, o, m);
      else if (word)
        to = right ? next_word(text, r.caret) : prev_word(text, r.caret);
      else
        to = visual_step(text, r.caret, right, o, m);
      move_to(r, to, extend);
      r.x.reset();
      return done();
    }
    case Key::ArrowUp:
    case Key::ArrowDown:
      if (!o.multiline) return out;
      vertical(s, text, k->key.code() == Key::ArrowDown, extend, o, m);
      return done();
    case Key::Home:
    case Key::End: {
      const bool end = k->key.code() == Key::End;
      const auto [ls, le] = line_at(text, r.caret);
      std::size_t to = end ? le : ls;
      // In a multi-line "ab\ncd" with the caret at 1, End gives 2 and Ctrl+End gives 5.
      if (!o.multiline || word) to = end ? n : 0;
      move_to(r, to, extend);
      r.x.reset();
      return done();
    }
    case Key::Backspace:
    case Key::Delete: {
      const bool back = k->key.code() == Key::Backspace;
      if (!r.empty()) {
        replace(s, text, r.lo(), r.hi(), "", false);
      } else if (back && r.caret > 0) {
        const std::size_t from = word ? prev_word(text, r.caret) : prev_grapheme(text, r.caret);
        replace(s, text, from, r.caret, "", false);
      } else if (!back && r.caret < n) {
        const std::size_t to = word ? next_word(text, r.caret) : next_grapheme(text, r.caret);
        replace(s, text, r.caret, to, "", false);
      }
      return done();
    }
    case Key::Enter:
      if (!o.multiline || word) return out;
      insert(s, text, "\n", o, false);
      return done();
    case Key::A:
      if (!word) return out;
      // The caret is the end at n, so a following Shift+Left shrinks the selection from there.
      r = CharRange{n, 0, std::nullopt};
      return done();
    case Key::Z:
    case Key::Y: {
      if (!word) return out;
      const bool redo = k->key.code() == Key::Y || extend;
      // The present state is handed over so that the opposite stack can keep it for the way back.
      const UndoPoint now{r, text};
      auto back = redo ? s.undoer.redo(now) : s.undoer.undo(now);
      if (back) {
        text = back->text;
        r = back->range;
        // Ends the run of typing, so the next letter saves a point of its own.
        s.last = LastEdit::other;
      }
      return done();
    }
    default:
      return out;
  }
}

}  // namespace tk::edit
