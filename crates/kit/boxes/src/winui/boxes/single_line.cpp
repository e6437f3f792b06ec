/*
 * Prepares input for one-line boxes. single_line turns any text into one line without control
 * characters, and rewrite_box_input runs pasted text through it and, for passwords, replaces
 * word-wise keys before an editor sees them. The order of events is kept.
 */
#include "skerrydownloadmanager/winui/edit.hpp"

#include <unicode/utf8.h>

namespace skerrydownloadmanager::winui {

std::string single_line(std::string_view text) {
  // Line ends at the very end vanish instead of becoming spaces: "a\r\nb\tc\n" gives "a b c".
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  std::string spaced;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      spaced += ' ';
      ++i;
    } else if (c == '\r' || c == '\n' || c == '\t') {
      spaced += ' ';
    } else {
      spaced += c;
    }
  }
  // C0, DEL and C1 controls go; C1 characters are two bytes in UTF-8.
  std::string out;
  const auto* b = reinterpret_cast<const uint8_t*>(spaced.data());
  const auto n = static_cast<int32_t>(spaced.size());
  for (int32_t i = 0; i < n;) {
    const int32_t start = i;
    UChar32 c = 0;
    // Decoding is needed because bytes 0x80 to 0x9F also occur inside ordinary characters, such as
    // the second byte of "À" (C3 80).
    U8_NEXT_OR_FFFD(b, i, n, c);
    if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) continue;
    // The source bytes are copied, not c, so a malformed sequence passes through unchanged.
    out.append(spaced, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
  }
  return out;
}

std::vector<tk::Event> rewrite_box_input(std::vector<tk::Event> events, bool password) {
  std::vector<tk::Event> out;
  out.reserve(events.size());
  for (tk::Event& e : events) {
    if (auto* p = std::get_if<tk::ev::Paste>(&e)) {
      out.emplace_back(tk::ev::Paste{single_line(p->text)});
      continue;
    }
    const auto* k = std::get_if<tk::ev::Key>(&e);
    if (!password || !k || !k->pressed || !(k->modifiers.ctrl || k->modifiers.command)) {
      out.push_back(std::move(e));
      continue;
    }
    // A password never shows where its words end: word keys act on the whole text.
    auto key = [&](tk::Key which, bool shift) {
      tk::ev::Key n = *k;
      n.key = which;
      // Ctrl and command are dropped, or the new key would again be a word or shortcut key.
      n.modifiers = {.shift = shift};
      return n;
    };
    switch (k->key.code()) {
      case tk::Key::ArrowLeft:
        out.emplace_back(key(tk::Key::Home, k->modifiers.shift));
        break;
      case tk::Key::ArrowRight:
        out.emplace_back(key(tk::Key::End, k->modifiers.shift));
        break;
      case tk::Key::Backspace:
        // Select back to the start, then delete the selection; the order of the two events
        // matters.
        out.emplace_back(key(tk::Key::Home, true));
        out.emplace_back(key(tk::Key::Backspace, false));
        break;
      case tk::Key::Delete:
        out.emplace_back(key(tk::Key::End, true));
        out.emplace_back(key(tk::Key::Delete, false));
        break;
      default:
        out.push_back(std::move(e));
    }
  }
  return out;
}

}  // namespace skerrydownloadmanager::winui
