#pragma once
// Text that came from outside (servers, peers, trackers, files, feeds, helper programs) shown
// without letting it act on the screen: a terminal, a log reader or a text layout sees only
// printable characters. Controls and broken bytes become visible escapes.
//
// C0 controls read as \x1b, \n, \r or \t; DEL as \x7f; a C1 control (U+0080 to U+009F) as
// \u{9b}; a byte that is not part of well-formed UTF-8 as \x9b; a bidirectional embedding,
// override or isolate (U+202A to U+202E, U+2066 to U+2069) as \u{202e}, so it cannot reorder the
// text around it.

#include <string>
#include <string_view>

namespace kiln_text {

enum class Breaks {
  Escaped,  // a one-line field: a line break is shown as \n
  Kept,     // a field of many lines keeps \n (and \r\n as \n)
};

// The text as it may be shown; well-formed printable text comes back unchanged.
std::string visible(std::string_view text, Breaks breaks = Breaks::Escaped);

// As `visible`, but the bidirectional isolates U+2066 to U+2069 stay: a text layer that wraps
// every outside text in isolates of its own keeps those, while embeddings and overrides, which
// an isolate does not hold back within its own run, are still escaped.
std::string visible_keeping_isolates(std::string_view text, Breaks breaks = Breaks::Escaped);

// False when `visible` would return the text unchanged for certain: a cheap test for the
// common, plain case, exact for ASCII.
bool may_need_escape(std::string_view text);

}  // namespace kiln_text
