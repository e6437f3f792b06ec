#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jvr_test {

// A program started by a test, its standard output read through a pipe. Killed at the end
// when still running.
class Child {
 public:
  struct Options {
    std::map<std::string, std::string> env;  // added to (or replacing in) the test's environment
    std::vector<std::string> unset_env;
    std::optional<std::filesystem::path> cwd;
    // Killed by the system when the thread that started it ends, so that a test killed on its
    // time-out leaves no X server or program behind. Only for children started on the test's
    // own thread: the signal follows the starting thread, not the process.
    bool dies_with_test = false;
  };

  Child(const std::filesystem::path& program, const std::vector<std::string>& args);
  Child(const std::filesystem::path& program, const std::vector<std::string>& args,
        const Options& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // One line of standard output without its line end; none at the end of output or after the
  // time-out.
  std::optional<std::string> read_line(
      std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Everything the child still writes, up to its end of output.
  std::string read_all(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Waits for the child's end: its exit code, or 128 + signal. None after the time-out.
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  void kill(int signal);
  // Writes to the child's standard input; close_input ends it.
  void write_input(std::string_view bytes);
  void close_input();

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  std::string buffered_;
  bool eof_ = false;
  std::optional<int> status_;
};

// A test helper program built beside the test binaries (JVR_TEST_BIN_DIR, else the folder of
// the running test program).
std::filesystem::path helper_program(const std::string& name);

// The id of a process that has ended and was reaped: nothing runs under it until the system
// hands it out again.
pid_t ended_process_id();

}  // namespace jvr_test
