#include <string>
#include <vector>

#include "skerrydownloadmanager_cli/launcher.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  skerrydownloadmanager_cli::main(args);
}
