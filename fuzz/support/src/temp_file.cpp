/*
 * Writes the input into a folder named by process id and file name, cleared before use and on
 * destruction, so two live objects need different names.
 */
#include "jvr_fuzz/temp_file.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "kiln_os/regular_file.hpp"

namespace jvr_fuzz {

TempFile::TempFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
  folder_ = std::filesystem::temp_directory_path() /
            ("jvr-fuzz-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::string(name));
  std::error_code failed;
  // A leftover folder of this name would make create_directory return false and the constructor
  // throw.
  std::filesystem::remove_all(folder_, failed);
  if (!std::filesystem::create_directory(folder_, failed) || failed) {
    throw std::runtime_error("fuzz: no temporary folder");
  }
  path_ = folder_ / name;
  std::ofstream out(path_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    throw std::runtime_error("fuzz: the input could not be written");
  }
}

TempFile::~TempFile() {
  std::error_code ignored;
  // The error_code form reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
  kiln_os::take_refusals();
}

}  // namespace jvr_fuzz
