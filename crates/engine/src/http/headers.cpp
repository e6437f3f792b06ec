/*
 * Looks up and edits an ordered list of header entries in which a name may occur more than once.
 * Lookups scan from the front and match through same_name.
 */
#include "jvr_engine/http/headers.hpp"

#include <algorithm>

#include "kiln_text/ascii.hpp"

namespace jvr_engine::http {

bool valid_value(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    // Without the cast, a byte such as 0xE9 would be negative where char is signed, and fail the
    // 0x20 test.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7F);
  });
}

bool same_name(std::string_view a, std::string_view b) {
  return kiln_text::same_ascii(a, b);
}

// The view points into the first matching entry, so a later change to the entries can leave it
// dangling.
std::optional<std::string_view> Headers::get(std::string_view name) const {
  for (const auto& h : entries) {
    if (same_name(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

std::vector<std::string_view> Headers::get_all(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& h : entries) {
    if (same_name(h.name, name)) values.emplace_back(h.value);
  }
  return values;
}

void Headers::set(std::string_view name, std::string_view value) {
  auto first =
      std::ranges::find_if(entries, [&](const Header& h) { return same_name(h.name, name); });
  if (first == entries.end()) {
    append(name, value);
    return;
  }
  // Overwriting in place keeps the header's position and stored name; later duplicates go, so A,
  // B, A becomes A, B.
  first->value = std::string(value);
  auto later = std::remove_if(std::next(first), entries.end(),
                              [&](const Header& h) { return same_name(h.name, name); });
  entries.erase(later, entries.end());
}

void Headers::append(std::string_view name, std::string_view value) {
  entries.push_back(Header{std::string(name), std::string(value)});
}

std::size_t Headers::remove(std::string_view name) {
  return std::erase_if(entries, [&](const Header& h) { return same_name(h.name, name); });
}

}  // namespace jvr_engine::http
