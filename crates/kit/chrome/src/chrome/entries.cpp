/*
 * Prepares menu texts and moves the selection over menu rows. Labels are interned in one
 * process-wide set behind a mutex, while the other functions keep no state. Access keys are found
 * by first stripping the & marks and then walking the plain text, and stepping over rows reduces
 * them to separator flags.
 */
#include <unicode/unistr.h>

#include <mutex>
#include <set>
#include <string>

#include "skerrydownloadmanager/chrome/menu.hpp"
#include "skerrydownloadmanager/chrome/rows.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"

namespace skerrydownloadmanager::chrome {
namespace {

// The byte length of the UTF-8 character that starts at s[i]; 1 for a stray byte.
std::size_t char_len(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // A continuation byte (0x80 to 0xbf) counts as one, so a walk over malformed text still
  // advances.
  const std::size_t n = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
  // Cuts a sequence broken off at the end: 0xe2 as the last byte gives 1, not 3.
  return std::min(n, s.size() - i);
}

struct Store {
  std::mutex lock;
  std::set<std::string, std::less<>> texts;  // node-based: stored texts never move
};

}  // namespace

std::string_view label(std::string_view text) {
  static auto* store = new Store;  // never freed: labels outlive every caller
  std::lock_guard g(store->lock);
  // The transparent comparator looks up the view without building a string. Nothing is ever
  // erased, so the returned view stays valid after the lock is released.
  auto it = store->texts.find(text);
  if (it == store->texts.end()) it = store->texts.emplace(text).first;
  return *it;
}

// Strips the marks and counts characters, not bytes, for key_index: "Save && E&xit" becomes "Save
// & Exit" with key_index 8, the x. With several marks the last one wins.
Plain plain(std::string_view label) {
  Plain out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < label.size();) {
    if (label[i] != '&') {
      const std::size_t n = char_len(label, i);
      out.text.append(label.substr(i, n));
      ++chars;
      i += n;
      continue;
    }
    // A lone & at the very end marks nothing and is kept as text.
    if (i + 1 == label.size()) {
      out.text.push_back('&');
      break;
    }
    if (label[i + 1] == '&') {
      out.text.push_back('&');
      ++chars;
      i += 2;
      continue;
    }
    out.has_key = true;
    out.key_index = chars;
    ++i;  // the marked character follows as an ordinary one
  }
  return out;
}

// Doubled marks come back from plain() as single ones, so "A&B" survives as text and gets no
// access key.
std::string escape_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '&') out.push_back('&');
  }
  return out;
}

std::optional<std::string> access_key(std::string_view label) {
  const Plain p = plain(label);
  if (!p.has_key) return std::nullopt;
  std::size_t i = 0;
  // key_index counts characters, so the byte offset has to be walked: in "É&dit" index 1 lies at
  // byte 2.
  for (std::size_t c = 0; c < p.key_index && i < p.text.size(); ++c)
    i += char_len(p.text, i);
  if (i >= p.text.size()) return std::nullopt;
  const std::string_view ch = std::string_view(p.text).substr(i, char_len(p.text, i));
  std::string lower;
  icu::UnicodeString::fromUTF8(icu::StringPiece(ch.data(), static_cast<std::int32_t>(ch.size())))
      .toLower()
      .toUTF8String(lower);
  return lower;
}

std::string key_label(std::string_view name) {
  return std::string(i18n::tc("key", name));
}

// Drops a trailing hint in brackets if it has under 13 bytes, no space, and a - or + in it or an F
// in front: "Pause (Ctrl+P)" gives "Pause", while "Files (3)" stays. Trailing white space goes in
// either case.
std::string without_shortcut(std::string_view text) {
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  const std::string_view trimmed = last == std::string_view::npos ? "" : text.substr(0, last + 1);
  const auto open = trimmed.rfind(" (");
  if (open == std::string_view::npos || !trimmed.ends_with(')')) return std::string(trimmed);
  const std::string_view hint = trimmed.substr(open + 2, trimmed.size() - open - 3);
  if (hint.empty() || hint.size() >= 13 || hint.find(' ') != std::string_view::npos)
    return std::string(trimmed);
  const bool shortcut = hint.find_first_of("-+") != std::string_view::npos || hint.front() == 'F';
  return std::string(shortcut ? trimmed.substr(0, open) : trimmed);
}

std::string count_text(std::uint64_t n) {
  return "(" + i18n::integer(n) + ")";
}

std::optional<std::size_t> step_over(const std::vector<bool>& separators,
                                     std::optional<std::size_t> current, int direction) {
  const auto n = static_cast<std::int64_t>(separators.size());
  if (n == 0) return std::nullopt;
  // With no current row, or one past the end, the start lies just outside the list, so the first
  // step lands on row 0 going down or on the last row going up.
  std::int64_t pos = current && static_cast<std::int64_t>(*current) < n
                         ? static_cast<std::int64_t>(*current)
                         : (direction > 0 ? -1 : n);
  // n steps of one visit each row once and come back to the current row last; none is returned
  // when all are separators.
  for (std::int64_t k = 0; k < n; ++k) {
    // The second remainder handles going below zero: among 4 rows, 0 and direction -1 give -1,
    // then 3.
    pos = ((pos + direction) % n + n) % n;
    if (!separators[static_cast<std::size_t>(pos)]) return static_cast<std::size_t>(pos);
  }
  return std::nullopt;
}

// Only separators are skipped, so a disabled row can still be reached.
std::optional<std::size_t> step_rows(const std::vector<Row>& rows,
                                     std::optional<std::size_t> current, int direction) {
  std::vector<bool> separators;
  separators.reserve(rows.size());
  for (const Row& r : rows)
    separators.push_back(r.kind == Row::Kind::separator);
  return step_over(separators, current, direction);
}

// Keeps the order of the presses. Keys with Ctrl or Command are left out, but those with Alt or
// Shift pass.
std::vector<tk::Key> menu_keys(const std::vector<tk::Event>& events) {
  std::vector<tk::Key> out;
  for (const tk::Event& e : events)
    if (const auto* k = std::get_if<tk::ev::Key>(&e);
        k && k->pressed && !k->modifiers.ctrl && !k->modifiers.command)
      out.push_back(k->key);
  return out;
}

}  // namespace skerrydownloadmanager::chrome
