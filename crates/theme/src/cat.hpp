#pragma once
// Messages put together from pieces (the toolchain has no std::format yet).

#include <concepts>
#include <string>
#include <string_view>

namespace skerrydownloadmanager {

inline void append(std::string& out, std::string_view s) {
  out += s;
}
inline void append(std::string& out, char c) {
  out += c;
}
template <std::integral I>
requires(!std::same_as<I, char>) void append(std::string& out, I v) {
  out += std::to_string(v);
}

template <typename... A>
std::string cat(const A&... pieces) {
  std::string out;
  (append(out, pieces), ...);
  return out;
}

}  // namespace skerrydownloadmanager
