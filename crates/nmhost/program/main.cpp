/*
 * Raises the open-file limit before any mode runs, then returns that mode's exit code.
 */
#include <string>
#include <vector>

#include "jvr_platform/open_files.hpp"
#include "skerrydownloadmanager_nmhost/entry.hpp"

int main(int argc, char** argv) {
  jvr_platform::raise_open_file_limit();
  std::vector<std::string> args(argv + 1, argv + argc);
  return skerrydownloadmanager_nmhost::main(args);
}
