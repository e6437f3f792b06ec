#pragma once
// Calls into the desktop: handing a finished file to its default handler, the portal's "Open
// with" chooser and the file manager, starting a browser, and the attachment policy. Nothing
// goes through a shell line: every program gets its arguments as a list.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_platform/io_error.hpp"
#include "jvr_platform/registry.hpp"
#include "kiln_tasks/fault.hpp"

namespace jvr_platform {

// What a finished program left: its exit status (-1 when a signal ended it) and its output.
struct Ran {
  int status = 0;
  std::string out;
  std::string err;
};
// Runs the program (found on PATH) to its end, reading both its outputs.
IoResult<Ran> run_captured(const std::vector<std::string>& argv);

// The argument list of a desktop entry's Exec line for one file: field codes filled (%f %F %u
// %U with the file, %% as "%", the rest dropped) and quoting undone. None for a line that is
// malformed or names no program.
std::optional<std::vector<std::string>> exec_argv(std::string_view exec,
                                                  const std::filesystem::path& file);
// The Exec line of the [Desktop Entry] group of a desktop entry's text; none when it has none.
std::optional<std::string> desktop_exec(std::string_view entry);

// The file:// address of an absolute path, every byte outside the unreserved ones escaped.
std::string file_uri(const std::filesystem::path& path);

// A file that would run as a program when opened: executable by someone, a desktop entry, a
// script that starts with "#!", or an executable file format.
bool runs_as_program(const std::filesystem::path& file);

enum class ChooserAnswer : unsigned char { started, cancelled };

class Shell {
 public:
  // The session bus the portal and the file manager are asked on; none: the user's own.
  explicit Shell(std::optional<std::string> bus_address = std::nullopt);

  // Starts the handler that the desktop's defaults name for the file's type, detached; the
  // desktop's opener when none is named.
  IoResult<void> open(const std::filesystem::path& file) const;
  // Whether a desktop portal answers on the bus, so that the chooser can be offered.
  bool can_choose() const;
  // The portal's chooser of a program for the file.
  IoResult<ChooserAnswer> open_with(const std::filesystem::path& file) const;
  // The file manager shows the file selected; without one the folder is opened.
  void show_in_folder(const std::filesystem::path& file) const;

 private:
  std::optional<std::string> bus_;
};

// Threads that ask the desktop for file icons or open files call this first; the desktop here
// needs nothing per thread.
void com_on_this_thread();

// Starts the program with the one argument (an argv, never a shell) on a thread named
// "open browser"; whether it started is not reported. The thread's fault, or that no thread
// could be had, goes to `on_fault`.
void open_in(const std::filesystem::path& program, const std::string& argument,
             std::function<void(const kiln_tasks::Fault&)> on_fault);

// "SaveZoneInformation" of the attachment policy in the registry model; none when unset.
std::optional<std::uint32_t> zone_policy();
std::optional<std::uint32_t> zone_policy_in(const Registry& registry);

}  // namespace jvr_platform
