/*
 * Runs a shell command to its end, collecting its output and whether it succeeded, and quotes text
 * for such commands.
 */
#include "support/shell.hpp"

#include <sys/wait.h>

#include <cstdio>

namespace jvr_tools::testing {

Ran shell(const std::string& command) {
  Ran ran;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    ran.out.append(buffer, got);
  const int status = pclose(pipe);
  ran.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ran;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote closes, an escaped one follows,
      // and it opens again.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace jvr_tools::testing
