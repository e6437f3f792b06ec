/*
 * Runs one pass of a text editor: input first, then painting from its result. text_edit loads the
 * state stored under the id, applies presses and drags, passes key and clipboard events to
 * handle() while the editor has focus, then scrolls, paints and stores the state again. The shown
 * lines are computed twice, before the events for finding the character under the pointer and
 * after them for painting, because a key may change the text in between. Positions are character
 * indices throughout, not bytes.
 */
#include "jvr_toolkit/edit/editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "jvr_toolkit/edit/carets.hpp"
#include "jvr_toolkit/edit/text.hpp"
#include "jvr_toolkit/text/layer.hpp"

namespace tk::edit {

namespace {

namespace tt = tk::text;

// Never empty once filled by lines_of: an empty text still gives {0, 0}, and the code below
// indexes the list relying on that. Two lines split by wrapping share an index, as in {0, 6} and
// {6, 8}, while a line break leaves a gap of one.
struct Lines {
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // character index ranges
};

// Whether each character is a blank a line may break after.
std::vector<bool> blanks_of(std::string_view text) {
  // UTF-8 continuation bytes are skipped, so the entries line up with character indices rather
  // than bytes.
  std::vector<bool> out;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out.push_back(c == ' ' || c == '\t');
  return out;
}

// One text line [s, e) as shown: broken after a blank where it would pass `wrap`; a word
// wider than that stays whole on a line of its own.
void wrap_line(Lines& out, std::string_view text, const std::vector<bool>& blank, std::size_t s,
               std::size_t e, float wrap, const Measure& measure) {
  // `fits` is the end of the last word taken, with its blanks. With characters 1 wide and a wrap
  // of 5, "aa bb cc" takes "aa " and "bb ", since blanks at the end aren't measured; "cc" would
  // make 8, so {0, 6} is closed and {6, 8} follows.
  std::size_t start = s, fits = s;
  std::size_t i = s;
  while (i < e) {
    std::size_t word_end = i;
    while (word_end < e && !blank[word_end])
      ++word_end;
    std::size_t next = word_end;
    while (next < e && blank[next])
      ++next;
    // Without the first test a too wide word at the start of a line would push an empty line
    // before itself.
    if (fits > start && measure(chars(text, start, word_end)) > wrap) {
      out.spans.push_back({start, fits});
      start = fits;
    }
    fits = next;
    i = next;
  }
  out.spans.push_back({start, e});
}

Lines lines_of(std::string_view text, bool multiline, float wrap, const Measure& measure) {
  Lines out;
  const std::size_t n = char_count(text);
  if (!multiline) {
    out.spans.push_back({0, n});
    return out;
  }
  const std::vector<bool> blank = wrap > 0 ? blanks_of(text) : std::vector<bool>{};
  std::size_t i = 0;
  while (true) {
    const auto [s, e] = line_at(text, i);
    if (wrap > 0 && measure(chars(text, s, e)) > wrap)
      wrap_line(out, text, blank, s, e, wrap, measure);
    else
      out.spans.push_back({s, e});
    // A text ending in a line break gets a last empty line, which gives the caret a row there:
    // "a\n" yields {0, 1} and {2, 2}.
    if (e >= n) break;
    i = e + 1;
  }
  return out;
}

// The shown line that holds the caret: the last that starts at or before it.
std::size_t line_of_caret(const Lines& lines, std::size_t caret) {
  std::size_t line = 0;
  for (std::size_t k = 0; k < lines.spans.size(); ++k)
    if (lines.spans[k].first <= caret) line = k;
  return line;
}

// Other events, such as the pointer's and the wheel's, stay in the input for the rest of the pass.
bool is_editor_key(const Event& e) {
  return std::holds_alternative<ev::Key>(e) || std::holds_alternative<ev::Text>(e) ||
         std::holds_alternative<ev::Paste>(e) || std::holds_alternative<ev::Copy>(e) ||
         std::holds_alternative<ev::Cut>(e);
}

}  // namespace

std::optional<CharRange> selection_now(const Context& ctx, Id editor) {
  const auto s = load(ctx, editor);
  if (!s) return std::nullopt;
  return s->range;
}

void select_all_text(Context& ctx, Id editor, std::string_view text) {
  // Only the range is replaced, so a stored undo history survives.
  EditorState s = load(ctx, editor).value_or(EditorState{});
  s.range = CharRange{char_count(text), 0, std::nullopt};
  store(ctx, editor, std::move(s));
}

// Edits the caller's text in place. In a multi-line editor the row height must be above 0, since
// finding the line under the pointer divides by it.
EditorResponse text_edit(Ui& ui, Id id, Rect rect, std::string& text, const EditorOptions& o) {
  tt::TextLayer& layer = tt::TextLayer::of(ui.context());
  const KeyOptions ko{o.multiline, o.password};
  // Captures by reference, so neither this function nor a LineCarets holding a copy of it may
  // outlive the call.
  const Measure measure = [&](std::string_view s) {
    return s.empty() ? 0.f : layer.layout_typed(o.family, o.size, s, tt::Direction::Ltr)->size.x;
  };
  const float offset_y = o.scroll_y ? *o.scroll_y : 0;
  Response r = ui.interact(rect, id, o.enabled ? Sense::clicks_and_drags() : Sense::hover());
  if (r.hovered && o.enabled) ui.set_cursor(Cursor::Text);

  EditorState s = load(ui.context(), id).value_or(EditorState{});
  // Kept to compare at the end, so text that is changed and changed back within one pass isn't
  // reported as changed.
  const std::string before = text;
  const std::size_t n = char_count(text);
  if (!s.range) s.range = CharRange::at(n);
  // The caller may have shortened the text since the last pass; the stored ends are cut to it
  // before anything uses them as indices.
  s.range->caret = std::min(s.range->caret, n);
  s.range->anchor = std::min(s.range->anchor, n);
  const float wrap = o.multiline ? o.wrap_width : 0;
  const Lines lines = lines_of(text, o.multiline, wrap, measure);
  const float row = o.row_height;

  // The character at a point of the area: its line by rows, its place by widths.
  auto index_at = [&](Pos2 p) {
    std::size_t line = 0;
    if (o.multiline) {
      const float y = p.y - rect.min.y + offset_y;
      line = static_cast<std::size_t>(
          std::clamp(std::floor(y / row), 0.f, float(lines.spans.size() - 1)));
    }
    const auto [ls, le] = lines.spans[line];
    // This origin has to match the one used for painting below, or a click would land beside the
    // letter it points at. In a right-aligned editor scroll_x counts from the right end, hence the
    // plus sign.
    float x0 = rect.min.x - s.scroll_x;
    if (o.align == Align::right && !o.multiline)
      x0 = rect.max.x - measure(shown_text(text, o.password)) + s.scroll_x;
    return index_at_x(text, ls, le, p.x - x0, ko, measure);
  };

  if (o.enabled) {
    // Pointer: a press places the caret (Shift extends), a drag extends, a double click
    // takes the word.
    for (const Event& e : ui.events()) {
      const auto* b = std::get_if<ev::PointerButton>(&e);
      if (!b || !b->pressed || !rect.contains(b->pos)) continue;
      // A secondary press places the caret too, but only a primary one asks for focus.
      if (b->button != PointerButton::Primary && b->button != PointerButton::Secondary) continue;
      const std::size_t at = index_at(b->pos);
      s.range->caret = at;
      if (!b->modifiers.shift) s.range->anchor = at;
      // Forgets the column that vertical moves aimed at, so that the next one starts from the new
      // place.
      s.range->x.reset();
      if (b->button == PointerButton::Primary) ui.request_focus(id);
    }
    if (r.dragged && r.pointer_pos && ui.input().button_down(PointerButton::Primary)) {
      // The anchor stays where the press put it, and that is what makes the drag a selection.
      s.range->caret = index_at(*r.pointer_pos);
    }
    // Comes after the presses, whose code has just collapsed the range to one point; in the
    // opposite order the word would be lost again.
    if (r.double_clicked && r.pointer_pos) {
      const auto [a, b] = word_at(text, index_at(*r.pointer_pos));
      s.range = CharRange{b, a, std::nullopt};
    }
  }

  const bool focused = o.enabled && ui.focused() == std::optional<Id>(id);
  if (focused) {
    ui.set_key_filter(id, {.horizontal = true, .vertical = o.multiline});
    auto& events = ui.events();
    for (auto it = events.begin(); it != events.end();) {
      if (!is_editor_key(*it)) {
        ++it;
        continue;
      }
      Outcome out = handle(s, text, *it, ko, measure);
      if (out.copy) {
        if (o.copy)
          o.copy(std::move(*out.copy));
        else
          ui.copy_text(std::move(*out.copy));
      }
      // A handled event is removed so that nothing later in the pass acts on it as well. erase
      // returns the following event, so none is skipped.
      it = out.handled ? events.erase(it) : it + 1;
    }
  }

  // Paint: the text, the selection behind it and the caret, clipped to the area.
  const Lines shown_lines = lines_of(text, o.multiline, wrap, measure);
  const CharRange cr = *s.range;
  const std::size_t caret_line = o.multiline ? line_of_caret(shown_lines, cr.caret) : 0;
  const auto [caret_ls, caret_le] = shown_lines.spans[caret_line];
  // Measured from the start of the shown line, which a wrapped line does not share with
  // its text line.
  const float cx =
      wrap > 0 ? LineCarets(shown_text(chars(text, caret_ls, caret_le), o.password), measure)
                     .x(std::min(cr.caret, caret_le) - caret_ls)
               : caret_x(text, cr.caret, ko, measure);
  const float width = rect.width();
  if (!o.multiline) {
    const float full = measure(shown_text(text, o.password));
    if (full <= width) {
      s.scroll_x = 0;
    } else {
      // Measured from the edge the text is aligned to. With a width of 100, a full text of 250 and
      // the caret at 180, scroll_x becomes 81 and the caret shows at 99, leaving one point for its
      // bar.
      const float caret_from_start = o.align == Align::right ? full - cx : cx;
      if (caret_from_start - s.scroll_x > width - 1) s.scroll_x = caret_from_start - width + 1;
      if (caret_from_start < s.scroll_x) s.scroll_x = caret_from_start;
      s.scroll_x = std::clamp(s.scroll_x, 0.f, std::max(full - width + 1, 0.f));
    }
  }
  const float content_height = float(shown_lines.spans.size()) * row;
  if (o.scroll_y && focused) {
    const float top = float(caret_line) * row;
    if (top < *o.scroll_y) *o.scroll_y = top;
    if (top + row > *o.scroll_y + o.view_height) *o.scroll_y = top + row - o.view_height;
    *o.scroll_y = std::clamp(*o.scroll_y, 0.f, std::max(content_height - o.view_height, 0.f));
  }
  // Read again because the block above may have moved it; offset_y still holds the value the
  // pointer was matched against.
  const float oy = o.scroll_y ? *o.scroll_y : 0;

  if (ImDrawList* list = ui.painter(ui.layer())) {
    list->PushClipRect(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y), true);
    for (std::size_t k = 0; k < shown_lines.spans.size(); ++k) {
      const auto [ls, le] = shown_lines.spans[k];
      const std::string line = shown_text(chars(text, ls, le), o.password);
      const float y = rect.min.y + float(k) * row - oy;
      // Rows wholly outside the area are skipped before they are laid out for painting.
      if (y + row < rect.min.y || y > rect.max.y) continue;
      const float lw = measure(line);
      float x0 = rect.min.x - s.scroll_x;
      if (o.align == Align::right && !o.multiline) x0 = rect.max.x - lw + s.scroll_x;
      // Cuts the selection to this line, then makes it relative to the line's start. For 4 to 8
      // over {0, 6} and {6, 11} the second line highlights 0 to 2.
      const std::size_t sl = std::max(cr.lo(), ls), sh = std::min(cr.hi(), le);
      if (focused && sl < sh) {
        // Right-to-left runs inside the range may split it into pieces on the screen.
        for (const auto& [a, b] : LineCarets(line, measure).spans(sl - ls, sh - ls))
          list->AddRectFilled(ImVec2(std::round(x0 + a), y), ImVec2(std::round(x0 + b), y + row),
                              o.selection_colour);
      }
      if (!line.empty()) {
        const auto g = layer.layout_typed(o.family, o.size, line, tt::Direction::Ltr);
        // With a baseline set, the layout is shifted by its own first baseline, so lines whose
        // fonts have different heights still stand on the same pixel row.
        const float top =
            o.baseline ? std::round(y + *o.baseline + 1 - g->first_baseline()) : std::round(y);
        layer.paint(list, {std::round(x0), top}, *g, o.text_colour);
      }
      // Drawn after the line's text, so the bar lies over the letters; an empty line shows it as
      // well.
      if (focused && k == caret_line) {
        const float x = std::round(x0 + cx);
        list->AddRectFilled(ImVec2(x, y), ImVec2(x + 1, y + row), o.caret_colour);
      }
    }
    list->PopClipRect();
  }

  // A password's value is left out: even its mask would tell its length.
  std::optional<std::string> value;
  if (!o.password) value = text;
  ui.describe(r,
              {.role = Role::text_input, .enabled = o.enabled, .label = o.label, .value = value});
  if (text != before) r.mark_changed();
  // The state is moved out here, so nothing may read it after this line.
  store(ui.context(), id, std::move(s));
  return {r, content_height};
}

}  // namespace tk::edit
