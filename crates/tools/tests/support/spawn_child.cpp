// Starts the helper given in its arguments, passes on the first line it prints and waits to be
// killed, for the test that kills the program that started a helper.

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "jvr_tools/proc.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  jvr_tools::proc::Command command{argv[1], {argv + 2, argv + argc}, {}, {}};
  auto spawned = jvr_tools::proc::spawn(std::move(command), "helper");
  if (!spawned) return 1;
  const auto out = spawned->child().take_stdout();
  std::string line;
  char c = 0;
  while (::read(out.get(), &c, 1) == 1 && c != '\n')
    line += c;
  std::puts(line.c_str());
  std::fflush(stdout);
  while (true)
    ::pause();
}
