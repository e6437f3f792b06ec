#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace jvr_cli {

// A failure the command has already shown to the user: nothing more is printed for it.
struct Reported {
  std::string text() const { return "reported"; }
  std::string debug() const { return "Reported"; }
  bool operator==(const Reported&) const = default;
};

// Ctrl+C or a termination request ended the command after it had put away what it held:
// nothing more is printed for it, and the command ends with status 130.
struct Interrupted {
  std::string text() const { return "interrupted"; }
  bool operator==(const Interrupted&) const = default;
};

// Why a command failed.
class Failure {
 public:
  // A sentence for the user and, outermost first, the errors it came from.
  struct Message {
    std::string text;
    std::vector<std::string> causes;
    bool operator==(const Message&) const = default;
  };
  using Variant = std::variant<Reported, Message, Interrupted>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> Failure(V&& value)
      : value_(std::forward<V>(value)) {}
  // A failure of one sentence.
  static Failure of(std::string text) { return Message{std::move(text), {}}; }

  const Variant& value() const { return value_; }
  bool reported() const { return std::holds_alternative<Reported>(value_); }
  bool interrupted() const { return std::holds_alternative<Interrupted>(value_); }
  // The exit status the command ends with: 130 when interrupted, else 1.
  int status() const { return interrupted() ? 130 : 1; }

  // The message and every cause after it, joined by ": ".
  std::string chain() const;
  // The message; when it has causes, a blank line, "Caused by:" and each cause on its own
  // lines, indented (and numbered when there are several).
  std::string rendering() const;

  bool operator==(const Failure&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_cli
