// A second process for the data folder's tests: takes the instance lock of the data folder that
// JVR_DATA_DIR names, says whether it got it (then what was told of its files, a line each), and
// keeps it until its input ends.
#include <iostream>
#include <string>

#include "jvr_platform/data_dir.hpp"
#include "kiln_os/regular_file.hpp"

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "lock") {
    auto lock = jvr_platform::instance_lock();
    std::cout << (lock                ? "locked"
                  : lock.error().held ? "busy"
                                      : "refused: " + lock.error().why)
              << std::endl;
    for (const auto& sentence : kiln_os::take_refusals())
      std::cout << sentence << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
  }
  if (mode == "data-dir") {
    auto dir = jvr_platform::data_dir();
    std::cout << (dir ? dir->string() : "<none>") << std::endl;
    return 0;
  }
  std::cerr << "usage: data_dir_child lock|data-dir\n";
  return 2;
}
