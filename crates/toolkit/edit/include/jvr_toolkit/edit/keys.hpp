#pragma once
// The editor's handling of one input event, apart from painting, so that every key can be
// tried on synthetic events.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/edit/state.hpp"
#include "jvr_toolkit/event.hpp"

namespace tk::edit {

// The width in points of one line of shown text.
using Measure = std::function<float(std::string_view)>;

struct KeyOptions {
  bool multiline = false;
  bool password = false;  // nothing leaves by copy or cut
};

struct Outcome {
  bool handled = false;             // the event is the editor's and leaves the input
  bool changed = false;             // the text changed
  std::optional<std::string> copy;  // text for the clipboard
};

// What the shown text is: the text itself, or one mask character per character.
std::string shown_text(std::string_view text, bool password);
inline constexpr std::string_view kMask = "\u2022";

// The horizontal position of the caret at `index` within its line, on the shown text.
float caret_x(std::string_view text, std::size_t index, const KeyOptions& o, const Measure& m);
// The character index on line `line_start`..`line_end` nearest to the position x.
std::size_t index_at_x(std::string_view text, std::size_t line_start, std::size_t line_end, float x,
                       const KeyOptions& o, const Measure& m);

// Inserts at the selection, as typing or pasting does; single-line editors get the text with
// its line breaks as spaces.
void insert(EditorState& s, std::string& text, std::string_view what, const KeyOptions& o,
            bool typing);

Outcome handle(EditorState& s, std::string& text, const Event& e, const KeyOptions& o,
               const Measure& m);

}  // namespace tk::edit
