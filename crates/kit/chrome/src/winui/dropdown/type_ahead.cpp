/*
 * Finds the label that typed text leads to, ignoring case and joining text typed at most a second
 * apart. The caller keeps the returned record and passes it in next time.
 */
#include <unicode/unistr.h>

#include "skerrydownloadmanager/winui/dropdown.hpp"

namespace skerrydownloadmanager::winui {
namespace {

icu::UnicodeString lower(std::string_view s) {
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
  u.toLower();
  return u;
}

}  // namespace

TypeAhead type_ahead(std::span<const std::string> labels, std::size_t selected,
                     std::string_view typed, const Typed& before, double now) {
  // Blank input leaves the record as it was, its time included.
  if (typed.find_first_not_of(" \t\r\n") == std::string_view::npos) return {std::nullopt, before};
  std::string s = now - before.time <= 1.0 ? before.text : std::string();
  // toUTF8String appends, so earlier text stays in front.
  lower(typed).toUTF8String(s);
  TypeAhead out{std::nullopt, {s, now}};
  const icu::UnicodeString all = lower(s);
  const UChar32 first = all.char32At(0);
  bool same = true;
  for (std::int32_t i = 0; i < all.length(); i = all.moveIndex32(i, 1))
    same = same && all.char32At(i) == first;
  const icu::UnicodeString search = same ? icu::UnicodeString(first) : all;
  const std::size_t n = labels.size();
  if (n == 0) return out;
  // "bb" searches for "b" from the row after the selected one, stepping through the matches; "ba"
  // may stay on the selected row.
  const std::size_t start = same ? selected + 1 : selected;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (start + k) % n;
    if (lower(labels[i]).startsWith(search)) {
      out.candidate = i;
      break;
    }
  }
  return out;
}

}  // namespace skerrydownloadmanager::winui
