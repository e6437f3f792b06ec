#pragma once
// A Breakpad text symbol file: its functions, their lines and public symbols, looked up by an
// address relative to the module.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jvr_crash/analyze/state.hpp"

namespace jvr_crash::symbols {

class SymFile {
 public:
  // None when the file can't be read or holds no MODULE line.
  static std::optional<SymFile> read(const std::filesystem::path& path);
  analyze::Named name(std::uint64_t offset) const;

 private:
  struct Line {
    std::uint64_t size = 0;
    std::uint32_t line = 0;
    std::uint32_t file = 0;
  };
  struct Func {
    std::uint64_t size = 0;
    std::string name;
    std::map<std::uint64_t, Line> lines;
  };
  std::map<std::uint32_t, std::string> files_;
  std::map<std::uint64_t, Func> funcs_;
  std::map<std::uint64_t, std::string> publics_;
};

// The symbol file of a module in the store layout of any of `folders`, first found first.
std::optional<SymFile> find(const std::vector<std::filesystem::path>& folders,
                            const std::string& debug_file, const std::string& debug_id);

}  // namespace jvr_crash::symbols
