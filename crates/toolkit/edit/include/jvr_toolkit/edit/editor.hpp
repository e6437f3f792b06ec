#pragma once
// The toolkit's own text editors, single- and multi-line: one state per editor id, ICU
// grapheme and word steps, an undo history, a password mask, copy, cut and paste events.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "jvr_toolkit/edit/keys.hpp"
#include "jvr_toolkit/edit/state.hpp"
#include "jvr_toolkit/ui.hpp"

namespace tk::edit {

enum class Align : std::uint8_t { left = 0, right = 2 };

struct EditorOptions {
  bool multiline = false;
  bool password = false;
  bool enabled = true;
  std::string family;  // the text layer's family
  float size = 11;
  std::uint32_t text_colour = 0xff000000;  // ImGui's packed ABGR
  std::uint32_t caret_colour = 0xff000000;
  std::uint32_t selection_colour = 0xffd77800;  // behind selected text
  Align align = Align::left;
  float row_height = 13;
  // The pixel row each line's letters stand on, from the top of its row; none: the line's
  // layout starts at the row's top.
  std::optional<float> baseline;
  // Where copied and cut text goes; the toolkit's copy text when none.
  std::function<void(std::string)> copy;
  // Multi-line: the offset of a fixed-height view over the text (points, in and out); the
  // editor moves it to keep the caret in view.
  float* scroll_y = nullptr;
  float view_height = 0;
  // Multi-line: a line wider than this (points) breaks after a blank, as a paragraph does;
  // 0 keeps each line whole.
  float wrap_width = 0;
  std::string label;  // the node's name for screen readers
};

struct EditorResponse {
  tk::Response response;
  float content_height = 0;
};

// The editor over `rect`, whose text is the caller's; the toolkit's response of the editor.
EditorResponse text_edit(Ui& ui, Id id, Rect rect, std::string& text, const EditorOptions& o);

// The editor's current range, none without stored state or range.
std::optional<CharRange> selection_now(const Context& ctx, Id editor);
// Anchor 0, caret at the end of the text; a fresh state when none is stored.
void select_all_text(Context& ctx, Id editor, std::string_view text);

}  // namespace tk::edit
