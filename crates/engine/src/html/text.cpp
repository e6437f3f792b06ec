#include "jvr_engine/html/html.hpp"

#include <string>
#include <string_view>

#include "html/chars.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::html {

namespace {

std::optional<std::string> words(std::string_view raw) {
  std::string collapsed = detail::collapse_white_space(decode(raw));
  if (collapsed.empty()) return std::nullopt;
  return collapsed;
}

bool has_class(std::string_view tag, std::string_view wanted) {
  auto classes = attribute(tag, "class");
  if (!classes) return false;
  std::string_view list = *classes;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && detail::is_ascii_space(list[i]))
      ++i;
    std::size_t start = i;
    while (i < list.size() && !detail::is_ascii_space(list[i]))
      ++i;
    if (i > start && list.substr(start, i - start) == wanted) return true;
  }
  return false;
}

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Tags go, a ">" outside a tag stays.
std::string without_tags(std::string_view content) {
  std::string out;
  out.reserve(content.size());
  bool in_tag = false;
  for (char c : content) {
    if (in_tag) {
      if (c == '>') in_tag = false;
    } else if (c == '<') {
      in_tag = true;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> text(std::string_view fragment) {
  return words(fragment);
}

std::optional<std::string> text_of_class(std::string_view page, std::string_view class_name) {
  const std::string lower = kiln_text::ascii_lower(page);
  std::size_t position = 0;
  for (;;) {
    std::size_t open = lower.find('<', position);
    if (open == std::string::npos) return std::nullopt;
    std::size_t close = lower.find('>', open);
    if (close == std::string::npos) return std::nullopt;
    std::string_view tag = page.substr(open, close - open + 1);
    if (!has_class(tag, class_name)) {
      position = open + 1;
      continue;
    }

    std::size_t name_end = open + 1;
    while (name_end < lower.size() && ascii_alnum(lower[name_end]))
      ++name_end;
    std::string closer = "</" + lower.substr(open + 1, name_end - open - 1);
    std::size_t start = close + 1;
    // Nested elements of the same name are not counted: the first closer ends the content.
    std::size_t end = lower.find(closer, start);
    if (end == std::string::npos) end = lower.size();
    return words(without_tags(page.substr(start, end - start)));
  }
}

}  // namespace jvr_engine::html
