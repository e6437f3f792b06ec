// Drags data over an X window and drops it, as a browser would: xdnd-drag WINDOW TYPE=DATA...
// Prints "enter accepted|refused|unanswered", then the same for "drop".
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "xdnd_source.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xdnd-drag WINDOW TYPE=DATA...\n");
    return 2;
  }
  const char* display = std::getenv("DISPLAY");
  const ::Window window = std::strtoul(argv[1], nullptr, 0);
  std::map<std::string, std::string> data;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq != std::string::npos) data[arg.substr(0, eq)] = arg.substr(eq + 1);
  }
  const auto say = [](const char* step, std::optional<bool> answer) {
    std::printf("%s %s\n", step, !answer ? "unanswered" : *answer ? "accepted" : "refused");
    std::fflush(stdout);
  };
  desktop_test::XdndSource source(display ? display : "", data);
  say("enter", source.enter(window));
  // A test may look at the window mid-drag; a line on standard input lets the drop go.
  if (std::getenv("XDND_DRAG_WAIT")) std::getchar();
  say("drop", source.drop());
  return 0;
}
