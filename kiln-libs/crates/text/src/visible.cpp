/*
 * Turns text into a form that can be displayed, with controls, broken bytes and bidirectional
 * controls written as escapes. Both public functions first try the cheap scan and copy plain ASCII
 * as it is; otherwise they share one escaping loop and differ only in whether isolates are kept.
 */
#include "kiln_text/visible.hpp"

#include "kiln_text/utf8.hpp"

namespace kiln_text {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Drops leading zeros but keeps at least two digits: 0x9b gives "9b" and 0x202e gives "202e".
// Starting at shift 20 leaves room for six digits, enough for U+10FFFF.
void append_hex(std::string& out, char32_t value) {
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const auto digit = static_cast<unsigned>((value >> shift) & 0xF);
    if (digit == 0 && !started && shift > 4) continue;
    started = true;
    out += kHexDigits[digit];
  }
}

bool bidi_isolate(char32_t c) {
  return c >= 0x2066 && c <= 0x2069;
}

bool bidi_control(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || bidi_isolate(c);
}

// Each round handles one ASCII byte or one decoded sequence, and moves on by exactly what it took.
std::string escaped(std::string_view text, Breaks breaks, bool keep_isolates) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      const char c = text[at];
      if (byte >= 0x20 && byte != 0x7f) {
        out += c;
      } else if (breaks == Breaks::Kept && c == '\n') {
        out += '\n';
      } else if (breaks == Breaks::Kept && c == '\r' && at + 1 < text.size() &&
                 text[at + 1] == '\n') {
        // A Windows line end is one break.
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        // A \r without a following \n comes here even when breaks are kept; before a \n it is
        // dropped and the next round writes the break.
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        out += "\\x";
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
      }
      ++at;
      continue;
    }
    const CodePoint cp = code_point_at(text, at);
    if (!cp.valid) {
      // Each byte of a broken sequence on its own, so the escape names what was sent.
      for (std::size_t k = 0; k < cp.length; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        out += "\\x";
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
      }
    } else if ((cp.value >= 0x80 && cp.value <= 0x9f) ||
               (bidi_control(cp.value) && !(keep_isolates && bidi_isolate(cp.value)))) {
      out += "\\u{";
      append_hex(out, cp.value);
      out += '}';
    } else {
      out.append(text.substr(at, cp.length));
    }
    at += cp.length;
  }
  return out;
}

}  // namespace

bool may_need_escape(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // True is only a maybe: every non-ASCII byte counts, though a printable letter such as U+00E9
    // is later copied unchanged. A line break counts too, whatever the Breaks mode.
    if (byte < 0x20 || byte >= 0x7f) return true;
  }
  return false;
}

std::string visible(std::string_view text, Breaks breaks) {
  if (!may_need_escape(text)) return std::string(text);
  return escaped(text, breaks, false);
}

std::string visible_keeping_isolates(std::string_view text, Breaks breaks) {
  if (!may_need_escape(text)) return std::string(text);
  return escaped(text, breaks, true);
}

}  // namespace kiln_text
