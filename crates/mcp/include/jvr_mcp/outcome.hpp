#pragma once

#include <string>

namespace jvr_mcp {

// What a tool ends in: one text for the assistant, marked as a success or a failure.
struct Outcome {
  bool failed = false;
  std::string text;

  static Outcome success(std::string text) { return Outcome{false, std::move(text)}; }
  static Outcome failure(std::string text) { return Outcome{true, std::move(text)}; }

  bool operator==(const Outcome&) const = default;
};

}  // namespace jvr_mcp
