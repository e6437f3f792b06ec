#pragma once
// A shell command of a test, run to its end.

#include <string>

namespace jvr_tools::testing {

struct Ran {
  bool ok = false;  // exited with 0
  std::string out;  // its standard output
};

Ran shell(const std::string& command);

// The text as one word of a shell command, whatever it holds (a checkout's path may have spaces).
std::string quoted(const std::string& text);

}  // namespace jvr_tools::testing
