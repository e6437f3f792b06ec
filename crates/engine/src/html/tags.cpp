#include "jvr_engine/html/html.hpp"

#include "html/chars.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_engine::html {

using detail::is_ascii_space;
using kiln_text::same_ascii;
using kiln_text::unicode_space_at;

TagScan::TagScan(std::string_view page, std::string_view name)
    : page_(page),
      lower_(kiln_text::ascii_lower(page)),
      needle_("<" + kiln_text::ascii_lower(name)) {}

std::optional<Tag> TagScan::next() {
  while (position_ < lower_.size()) {
    std::size_t at = lower_.find(needle_, position_);
    if (at == std::string::npos) break;
    std::size_t after = at + needle_.size();
    if (after < lower_.size()) {
      char c = lower_[after];
      // Anything else continues the name: "<a" must not find "<abbr".
      if (!is_ascii_space(c) && c != '/' && c != '>') {
        position_ = after;
        continue;
      }
    }
    std::size_t close = lower_.find('>', after);
    std::size_t end = close == std::string::npos ? lower_.size() : close + 1;
    position_ = end;
    return Tag{at, page_.substr(at, end - at)};
  }
  position_ = lower_.size();
  return std::nullopt;
}

TagScan tags(std::string_view page, std::string_view name) {
  return TagScan(page, name);
}

std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  const std::size_t n = tag.size();
  std::size_t i = tag.starts_with('<') ? 1 : 0;
  auto skip_white = [&] {
    while (std::size_t w = unicode_space_at(tag, i))
      i += w;
  };
  auto at_white = [&] { return unicode_space_at(tag, i) != 0; };

  while (i < n && !at_white() && tag[i] != '>' && tag[i] != '/')
    ++i;
  for (;;) {
    while (i < n) {
      if (std::size_t w = unicode_space_at(tag, i)) {
        i += w;
      } else if (tag[i] == '/') {
        ++i;
      } else {
        break;
      }
    }
    if (i >= n || tag[i] == '>') return std::nullopt;

    std::size_t name_start = i;
    while (i < n && !at_white() && tag[i] != '/' && tag[i] != '=' && tag[i] != '>')
      ++i;
    std::string_view found = tag.substr(name_start, i - name_start);
    if (found.empty()) {
      ++i;
      continue;
    }

    skip_white();
    std::string_view value;
    if (i < n && tag[i] == '=') {
      ++i;
      skip_white();
      if (i < n && (tag[i] == '"' || tag[i] == '\'')) {
        char quote = tag[i++];
        std::size_t close = tag.find(quote, i);
        if (close == std::string_view::npos) {
          value = tag.substr(i);
          i = n;
        } else {
          value = tag.substr(i, close - i);
          i = close + 1;
        }
      } else {
        // "/" belongs to the value, so unquoted paths stay whole.
        std::size_t value_start = i;
        while (i < n && !at_white() && tag[i] != '>')
          ++i;
        value = tag.substr(value_start, i - value_start);
      }
    }
    if (same_ascii(found, name)) return std::string(value);
  }
}

}  // namespace jvr_engine::html
