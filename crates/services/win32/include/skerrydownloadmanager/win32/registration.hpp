#pragma once
// The program's registrations with the desktop, as the controller asks for them: starting with
// the session, and opening magnet links and .torrent files.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skerrydownloadmanager::win32 {

// The program the user starts (the front beside the window program); none when the system
// cannot tell the running program.
std::optional<std::filesystem::path> program_path();
// Whether this process is the window program (every role but the command line runs in it).
bool is_the_program();

// The autostart entry's name; none in the off-screen test mode without a test name.
std::optional<std::string> run_value();
bool run_at_startup();
void set_run_at_startup(bool on);
// An entry of this program without "/startup" is written again, and the log says so.
void update_run_at_startup();

void set_torrent_handlers(bool on);
// The handler entry written again for this program's place, never taking a default back.
void renew_torrent_handlers();
bool opens_torrent_files();
std::vector<std::string> torrent_defaults_elsewhere();
bool registered_for_everyone();

}  // namespace skerrydownloadmanager::win32
