#pragma once
// What the dump processor gives for one dump, before it becomes an `Analysis`, and the steps
// that turn one into the other.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_crash/analyze/analysis.hpp"

namespace jvr_crash::analyze {

struct ProcessedModule {
  std::string path;  // the image path as the dump records it
  std::optional<std::string> version;
  std::optional<std::string> debug_file;
  std::optional<std::string> debug_id;
  std::uint64_t base = 0;
  std::uint64_t size = 0;
};

struct Named {
  std::optional<std::string> function;
  std::optional<std::string> file;
  std::optional<std::uint32_t> line;
};

struct InlineFrame {
  std::string function;
  std::optional<std::string> file;
  std::optional<std::uint32_t> line;
};

struct ProcessedFrame {
  std::uint64_t instruction = 0;      // the address the frame was looked up by
  std::optional<std::size_t> module;  // its index in the module list
  Named named;
  std::vector<InlineFrame> inlines;  // as the symbol source reports them
};

struct ProcessedThread {
  std::uint32_t id = 0;
  std::optional<std::string> name;
  std::vector<ProcessedFrame> frames;  // innermost first
};

struct SystemInfo {
  std::string os;
  std::optional<std::string> os_version;
  std::string cpu;
  std::optional<std::string> cpu_info;
  std::uint64_t cpu_count = 0;
};

struct Exception {
  std::string reason;
  std::uint64_t address = 0;
};

struct ProcessState {
  std::vector<ProcessedThread> threads;
  std::vector<ProcessedModule> modules;
  SystemInfo system;
  std::optional<Exception> exception;
  std::optional<std::size_t> requesting;  // a position in `threads`
};

// The part after the last "/" or "\".
std::string file_name(std::string_view path);
// A dump asked for without a fault: its reason names the simulated exception or the signal.
bool is_requested(std::string_view reason);
Analysis from_state(const ProcessState& state);

}  // namespace jvr_crash::analyze
