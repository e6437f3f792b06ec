#pragma once
// A helper program started with its whole process tree in hand: it leads a process group of its
// own, dies with the thread that started it, and ending it ends everything it started.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "jvr_platform/unique_fd.hpp"

namespace jvr_platform {

// System bounds the child starts under; an absent one leaves this program's own in force.
struct TreeBounds {
  std::optional<std::uint64_t> address_space;  // bytes of address space (RLIMIT_AS)
  std::optional<std::uint64_t> cpu_seconds;    // processor time; SIGXCPU, then SIGKILL 5 s later
  bool operator==(const TreeBounds&) const = default;
};

struct TreeCommand {
  std::filesystem::path program;  // a bare name is looked up in the child's PATH
  std::vector<std::string> args;
  // Changes to this program's environment, in order: a value sets the variable, none removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::optional<std::filesystem::path> cwd;
  TreeBounds bounds;
};

// Standard input on /dev/null, output and error piped, every other descriptor closed. The
// child stays unreaped until `kill`, so its id, which is also its group's, is never handed out
// again while this object can still signal it.
class ProcessTree {
 public:
  static std::expected<ProcessTree, std::error_code> start(const TreeCommand& command);

  ProcessTree(ProcessTree&& other) noexcept;
  ProcessTree& operator=(ProcessTree&& other) noexcept;
  ProcessTree(const ProcessTree&) = delete;
  ProcessTree& operator=(const ProcessTree&) = delete;
  // Kills the group and reaps the child.
  ~ProcessTree();

  pid_t pid() const { return pid_; }
  UniqueFd take_stdout() { return std::move(out_); }
  UniqueFd take_stderr() { return std::move(err_); }

  // The exit code (128 + signal for a killed child) once the child has ended, without waiting.
  std::expected<std::optional<int>, std::error_code> try_wait();
  // The signal that ended the child, once `try_wait` saw it end by one; none for an exit and
  // for this program's own `kill`.
  std::optional<int> end_signal() const { return signal_; }
  // SIGKILL to the whole group, then the child is reaped. Safe to call more than once.
  void kill();
  // The most memory the child held at once (its resident set, with the children it waited
  // for), once `kill` reaped it.
  std::optional<std::uint64_t> peak_bytes() const { return peak_; }

 private:
  ProcessTree(pid_t pid, UniqueFd out, UniqueFd err)
      : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}

  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> code_;
  std::optional<int> signal_;
  std::optional<std::uint64_t> peak_;
  UniqueFd out_;
  UniqueFd err_;
};

// PATH's folders, split at ":"; empty parts are dropped.
std::vector<std::string> split_search_path(std::string_view text);
// The folders joined with ":"; a folder holding ":" cannot be written there and is dropped.
std::string join_search_path(const std::vector<std::string>& folders);
// The folders that name an existing directory, each one that is reached through a symbolic
// link (itself or an ancestor) replaced by its real path; relative folders stay as they are.
std::vector<std::string> usable_dirs(const std::vector<std::string>& folders);

}  // namespace jvr_platform
