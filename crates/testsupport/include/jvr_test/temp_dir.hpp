#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
// The file's bytes; empty when it cannot be read (not written yet, say).
std::string read_or_empty(const std::filesystem::path& path);
// The parts of text between NUL bytes, as /proc's cmdline and environ hold them.
std::vector<std::string> split_nul(const std::string& text);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value nullptr: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace jvr_test
