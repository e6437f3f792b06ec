#pragma once
// Filling "{name}" placeholders, with the values isolated when directions may mix.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kiln_i18n {

using Pair = std::pair<std::string_view, std::string_view>;

// Each "{name}" with a pair of that name becomes the pair's value; other braces stay as
// written. Values go into bidirectional isolates only when the text or a value holds
// right-to-left letters or bidirectional controls.
std::string fill(std::string_view text, std::span<const Pair> pairs);
inline std::string fill(std::string_view text, std::initializer_list<Pair> pairs) {
  return fill(text, std::span<const Pair>(pairs.begin(), pairs.size()));
}

}  // namespace kiln_i18n
