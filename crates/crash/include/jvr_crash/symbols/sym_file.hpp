#pragma once
// A Breakpad text symbol file: its functions, their lines, the functions inlined into them and
// public symbols, looked up by an address relative to the module.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jvr_crash/analyze/state.hpp"
#include "kiln_os/io_error.hpp"

namespace jvr_crash::symbols {

// What an address names: its function, and the functions inlined at it, innermost first.
struct Lookup {
  analyze::Named named;
  std::vector<analyze::InlineFrame> inlines;
};

class SymFile {
 public:
  // The file's symbols, read line by line. Fails when it is missing, when it is no regular file
  // (a FIFO or a device is refused without waiting), past a bound far above real symbol files,
  // or when it does not begin with a MODULE line.
  static kiln_os::IoResult<SymFile> read(const std::filesystem::path& path);
  Lookup look_up(std::uint64_t offset) const;

 private:
  struct Line {
    std::uint64_t size = 0;
    std::uint32_t line = 0;
    std::uint32_t file = 0;
  };
  struct Inline {
    std::uint32_t depth = 0;  // 0 for a call inlined into the function itself
    std::uint32_t call_line = 0;
    std::uint32_t call_file = 0;
    std::uint32_t origin = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // address, size
  };
  struct Func {
    std::uint64_t size = 0;
    std::string name;
    std::map<std::uint64_t, Line> lines;
    std::vector<Inline> inlines;
  };
  std::optional<std::string> file(std::uint32_t id) const;
  std::map<std::uint32_t, std::string> files_;
  std::map<std::uint32_t, std::string> origins_;
  std::map<std::uint64_t, Func> funcs_;
  std::map<std::uint64_t, std::string> publics_;
};

struct Found {
  std::optional<SymFile> sym;
  // Each file that stands in the store's place but was not read: its place in the store and
  // why ("app/ABC0/app.sym (a FIFO, not a file)").
  std::vector<std::string> unread;
};

// The symbol file of a module in the store layout of any of `folders`, first found first.
Found find(const std::vector<std::filesystem::path>& folders, const std::string& debug_file,
           const std::string& debug_id);

}  // namespace jvr_crash::symbols
