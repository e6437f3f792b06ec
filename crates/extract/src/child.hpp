#pragma once
// An outside program run in a process group of its own, looked at every 100 ms and killed with
// everything it started when the caller says so. It dies with the thread that started it, so
// no run outlives this process.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jvr_extract/records.hpp"

namespace jvr_extract::child {

struct Ended {
  int status = 0;  // as waitpid gives it
  std::string errors;
  std::string output;  // what it wrote to its output, when that was asked for
};

struct Options {
  std::filesystem::path folder;      // its working folder
  std::optional<std::string> input;  // a line written to its input; none: the null device
  std::optional<std::vector<std::string>> env;  // "NAME=value" entries; none: ours
  // Asked at every look while it runs: an error kills the group and ends the run with it.
  std::function<std::optional<Error>()> look;
  bool keep_output = false;  // its output captured; else the null device
  // A folder it writes into, removed with what is in it should this process end while it
  // runs: a watcher outside this process ends the group and removes the folder then.
  std::optional<std::filesystem::path> leftover;
};

Result<Ended> run(const std::vector<std::string>& args, const Options& options);

// The path made absolute, or as it is when that fails.
std::filesystem::path absolute_or_same(const std::filesystem::path& path);

}  // namespace jvr_extract::child
