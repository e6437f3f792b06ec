/*
 * Gives tests a private folder, whole-file reads and writes, and environment changes that undo
 * themselves. The folder and the environment variable are both tied to an object's lifetime: the
 * constructor makes the change and the destructor reverts it.
 */
#include "jvr_test/temp_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace jvr_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "jvr-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable so removal works.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The iterator opens a folder when it is incremented, so the permissions have to be added
    // before that step.
    if (it->is_directory(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Unlike read_file(), a file that cannot be opened gives an empty string instead of an exception.
std::string read_or_empty(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  // A final NUL ends the last part and adds no empty one: "a\0b\0" gives "a" and "b", while
  // "a\0\0b" keeps the empty middle part.
  while (std::getline(in, part, '\0'))
    out.push_back(part);
  return out;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied because setenv may invalidate the pointer from getenv. had_ keeps a
  // variable that was set but empty apart from one that was unset.
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    ::setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace jvr_test
