#include "jvr_engine/naming/cut.hpp"

#include <utility>
#include <vector>

#include "kiln_text/space.hpp"
#include "naming/graphemes.hpp"
#include "naming/text.hpp"

namespace jvr_engine::naming {
namespace {

bool is_dot_or_space(char32_t c) {
  return c == U'.' || c == U' ';
}

template <typename Pred>
void drop_trailing(std::u32string& text, Pred pred) {
  while (!text.empty() && pred(text.back()))
    text.pop_back();
}

std::string cut_text(std::u32string text, std::size_t max) {
  if (text.empty()) return {};
  if (utf8_length(text) <= max) return encode(text);

  // The longest run of whole clusters within the budget; the text is longer than the budget,
  // so something always follows the run.
  const std::vector<std::size_t> bounds = grapheme_boundaries(text);
  std::size_t end = 0;
  std::size_t used = 0;
  std::size_t last_bound = 0;  // index in bounds of end
  for (std::size_t k = 1; k < bounds.size(); ++k) {
    const std::size_t cluster =
        utf8_length(std::u32string_view(text).substr(bounds[k - 1], bounds[k] - bounds[k - 1]));
    if (used + cluster > max) break;
    used += cluster;
    end = bounds[k];
    last_bound = k;
  }
  if (end == 0) return {};

  // A word boundary in the last quarter reads better than a word cut in half. Only a blank
  // that starts a cluster is a place to cut.
  std::size_t at = end;
  if (!kiln_text::unicode_space(text[end]) && !kiln_text::unicode_space(text[end - 1])) {
    for (std::size_t k = last_bound; k-- > 1;) {
      const std::size_t i = bounds[k];
      if (!kiln_text::unicode_space(text[i])) continue;
      if (utf8_length(std::u32string_view(text).substr(0, i)) * 4 >= max * 3) at = i;
      break;
    }
  }
  text.resize(at);
  drop_trailing(text, [](char32_t c) { return kiln_text::unicode_space(c) || c == U'.'; });
  return encode(text);
}

}  // namespace

std::string cut(std::string_view text, std::size_t max) {
  return cut_text(decode(text), max);
}

std::string clamp_to(std::string_view name, std::size_t max) {
  std::u32string text = decode(name);
  drop_trailing(text, is_dot_or_space);
  if (text.empty()) return {};
  if (utf8_length(text) <= max) return encode(text);

  const std::size_t dot = text.rfind(U'.');
  if (dot != std::u32string::npos && dot > 0) {
    const std::u32string ext = text.substr(dot);
    const std::size_t ext_length = utf8_length(ext);
    if (ext_length >= 2 && ext_length <= 16 && ext.find(U' ') == std::u32string::npos) {
      const std::size_t budget = ext_length > max ? 0 : max - ext_length;
      std::u32string stem = decode(cut_text(text.substr(0, dot), budget));
      if (!stem.empty()) {
        stem += ext;
        drop_trailing(stem, is_dot_or_space);
        return encode(stem);
      }
    }
  }
  return cut_text(std::move(text), max);
}

StemExt stem_and_ext(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string number_suffix(std::uint64_t n) {
  return " (" + std::to_string(n) + ")";
}

std::string numbered_name(std::string_view stem, std::uint64_t n, std::string_view ext) {
  return std::string(stem) + number_suffix(n) + std::string(ext);
}

}  // namespace jvr_engine::naming
