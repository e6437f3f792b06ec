#include <string>
#include <vector>

#include "skerrydownloadmanager_nmhost/entry.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return skerrydownloadmanager_nmhost::main(args);
}
