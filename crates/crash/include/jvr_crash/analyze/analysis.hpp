#pragma once
// One analysed minidump as the report reads it: the threads with their unwound stacks, the
// modules, the system and the exception.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jvr_crash::analyze {

// One real or inline frame; inline frames carry the module and offset of their real frame.
struct Frame {
  std::optional<std::string> function;
  std::optional<std::string> file;
  std::optional<std::uint32_t> line;
  std::optional<std::string> module;  // file name of the module holding the instruction
  std::uint64_t offset = 0;           // from the module's base; the address without a module
  bool operator==(const Frame&) const = default;
};

struct Thread {
  std::uint32_t id = 0;
  std::optional<std::string> name;  // an empty name counts as none
  std::vector<Frame> frames;        // innermost first
  bool operator==(const Thread&) const = default;
};

struct ModuleInfo {
  std::string name;
  std::optional<std::string> version;
  std::optional<std::string> debug_file;
  std::optional<std::string> debug_id;
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  bool operator==(const ModuleInfo&) const = default;
};

struct Analysis {
  std::vector<Thread> threads;
  std::vector<ModuleInfo> modules;  // the first is the dumped program's own file
  std::string os;
  std::optional<std::string> os_version;
  std::string cpu;
  std::optional<std::string> cpu_info;
  std::uint64_t cpu_count = 0;
  std::optional<std::string> reason;
  std::optional<std::uint64_t> crash_address;  // present exactly when `reason` is
  bool requested = false;                      // asked for without a fault
  std::optional<std::uint32_t> requesting_thread;
  std::vector<std::string> no_symbols;  // ascending byte order, each once
  // The store's symbol files that stood there but were not read, each with why.
  std::vector<std::string> unread_symbols;
  bool operator==(const Analysis&) const = default;
};

}  // namespace jvr_crash::analyze
