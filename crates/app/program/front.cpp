// The program's front. The command line runs here, in a process that maps the engine's
// libraries only; every other role (the window, headless mode, removing the sign-ins) belongs to
// the window program beside this file, which replaces this process with the same arguments, so
// the process id, the standard streams and the environment stay the caller's.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jvr_cli/output/emit.hpp"
#include "jvr_platform/process.hpp"
#include "skerrydownloadmanager/entry/command_line.hpp"

namespace {

constexpr const char* kWindowProgram = "skerrydownloadmanager-window";

}  // namespace

int main(int argc, char** argv) {
  namespace entry = skerrydownloadmanager::entry;
  const std::vector<std::string> args(argv, argv + argc);
  entry::set_up_process();
  if (auto code = entry::command_line(args)) {
#if defined(__SANITIZE_ADDRESS__)
    return *code;  // the leak check runs at exit
#else
    // The run has closed its files; what the exit handlers would still do (OpenSSL's and
    // libcurl's tables, the loggers' registry, the runtime's statics) frees memory that the
    // process gives back by ending.
    std::fflush(nullptr);
    ::_exit(*code);
#endif
  }

  const auto self = jvr_platform::current_exe();
  const std::string window =
      self ? (self->parent_path() / kWindowProgram).string() : std::string(kWindowProgram);
  ::execv(window.c_str(), argv);
  jvr_cli::print_err("Error: " + window + " could not be started: " + std::strerror(errno) + "\n");
  return 1;
}
