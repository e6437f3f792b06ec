#pragma once
// Runs the real programs as children and collects what they print.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_cli::testing {

inline std::filesystem::path app_program() {
  return JVR_APP_PROGRAM;
}
inline std::filesystem::path launcher_program() {
  return JVR_CLI_LAUNCHER;
}

struct Ran {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// A program whose standard error goes to a file, optionally as the leader of a process group
// of its own (so that a test can signal the group as a console's Ctrl+C does).
class Started {
 public:
  Started(const std::filesystem::path& program, const std::vector<std::string>& args,
          bool own_group = false, const jvr_test::Child::Options& options = {})
      : err_(errors_ / "stderr"),
        child_("/bin/sh", shell_args(program, args, own_group), options) {}

  jvr_test::Child& child() { return child_; }
  // Signals the program's whole process group.
  void interrupt_group(int signal = SIGINT) { ::kill(-child_.pid(), signal); }
  // Signals the program alone, as `kill` or `timeout` does.
  void signal_program(int signal) { ::kill(child_.pid(), signal); }

  Ran finish(std::chrono::milliseconds timeout = std::chrono::seconds(90)) {
    Ran ran;
    ran.out = child_.read_all(timeout);
    ran.status = child_.wait(timeout);
    ran.err = jvr_test::read_file(err_);
    return ran;
  }

 private:
  std::vector<std::string> shell_args(const std::filesystem::path& program,
                                      const std::vector<std::string>& args, bool own_group) {
    std::string script = own_group ? "exec setsid \"$0\" \"$@\"" : "exec \"$0\" \"$@\"";
    script += " 2>'" + err_.string() + "'";
    std::vector<std::string> out{"-c", script, program.string()};
    out.insert(out.end(), args.begin(), args.end());
    return out;
  }

  jvr_test::TempDir errors_;
  std::filesystem::path err_;
  jvr_test::Child child_;
};

// The text's lines without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline Ran run(const std::filesystem::path& program, const std::vector<std::string>& args,
               const jvr_test::Child::Options& options = {}) {
  Started started(program, args, false, options);
  return started.finish();
}

}  // namespace jvr_cli::testing
