/*
 * Renders a failure as text, either on one line with its causes joined by colons or as a block
 * that lists them below. Only a Message has causes; the other kinds give the same text in both
 * forms.
 */
#include "jvr_cli/failure/failure.hpp"

#include <cstddef>
#include <string_view>

namespace jvr_cli {
namespace {

// text with every line after the first indented by `depth` blanks.
std::string indent_rest(std::string_view text, std::size_t depth) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out.append(depth, ' ');
  }
  return out;
}

// Pads but never cuts: 3 at width 5 gets four blanks before it, and a longer number stays whole.
std::string right_aligned(std::size_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace

// Text `a` with causes `b` and `c` gives `a: b: c`.
std::string Failure::chain() const {
  const auto* message = std::get_if<Message>(&value_);
  if (message == nullptr) return interrupted() ? Interrupted{}.text() : Reported{}.text();
  std::string out = message->text;
  for (const auto& cause : message->causes)
    out += ": " + cause;
  return out;
}

std::string Failure::rendering() const {
  const auto* message = std::get_if<Message>(&value_);
  if (message == nullptr) return chain();
  std::string out = message->text;
  if (message->causes.empty()) return out;
  out += "\n\nCaused by:";
  if (message->causes.size() == 1) {
    // A single cause gets no number, just the four blanks its further lines repeat.
    out += "\n    " + indent_rest(message->causes.front(), 4);
    return out;
  }
  // Numbers count from 0. The 7 is the number's width of 5 plus the colon and the blank, so a
  // cause's further lines stand under its first.
  for (std::size_t i = 0; i < message->causes.size(); ++i)
    out += "\n" + right_aligned(i, 5) + ": " + indent_rest(message->causes[i], 7);
  return out;
}

}  // namespace jvr_cli
