#pragma once
// What a dialog window gives each frame: still open, done with a result, or closed without one.

#include <optional>
#include <utility>
#include <variant>

namespace skerrydownloadmanager::dialogs {

struct Open {
  bool operator==(const Open&) const = default;
};
template <typename T>
struct Done {
  T value;
  bool operator==(const Done&) const = default;
};
struct Closed {
  bool operator==(const Closed&) const = default;
};

template <typename T>
using Outcome = std::variant<Open, Done<T>, Closed>;

template <typename T>
bool is_open(const Outcome<T>& o) {
  return std::holds_alternative<Open>(o);
}

// The outcome without its payload, for the parts of the frame that do not carry one.
enum class Code : unsigned char { open, done, closed };

template <typename T>
Code code_of(const Outcome<T>& o) {
  return static_cast<Code>(o.index());
}

}  // namespace skerrydownloadmanager::dialogs
