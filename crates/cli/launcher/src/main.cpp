/*
 * Raises the limit on open files, then hands the arguments, without the program's name, to the
 * launcher's main, which does not return.
 */
#include <string>
#include <vector>

#include "jvr_platform/open_files.hpp"
#include "skerrydownloadmanager_cli/launcher.hpp"

int main(int argc, char** argv) {
  jvr_platform::raise_open_file_limit();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  skerrydownloadmanager_cli::main(args);
}
