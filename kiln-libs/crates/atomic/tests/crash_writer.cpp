// Saves two whole contents in turn to one file until it is killed. Says "started" once the
// first save has landed, so the test knows the file must hold a whole content from then on.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "kiln_atomic/atomic_write.hpp"

namespace {

void say(std::string_view line) {
  (void)::write(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kiln_atomic_crash_writer <file>\n", stderr);
    return 2;
  }
  const std::string contents[] = {std::string(256 * 1024, 'A'), std::string(256 * 1024, 'B')};
  for (unsigned long round = 0;; ++round) {
    auto written = kiln_atomic::atomic_write(argv[1], contents[round % 2]);
    if (!written) {
      say("error: " + written.error().message + "\n");
      return 1;
    }
    if (round == 0) say("started\n");
  }
}
