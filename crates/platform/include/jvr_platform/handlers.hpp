#pragma once
// Opening magnet links and .torrent files with this program: its desktop entry in the user's
// applications folder, and the desktop's default choices for the two types.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_platform::handlers {

inline constexpr std::string_view kDesktopId = "skerrydownloadmanager.desktop";
inline constexpr std::string_view kMagnet = "x-scheme-handler/magnet";
inline constexpr std::string_view kTorrent = "application/x-bittorrent";

// Whether the command line's program word (the first, quoting undone) is the program's path.
bool runs_program(std::string_view command_line, const std::filesystem::path& program);

// $XDG_DATA_HOME/applications/skerrydownloadmanager.desktop
std::filesystem::path entry_file();
std::string entry_text(const std::filesystem::path& program);

// On: writes the entry and makes this program the default for both types (xdg-mime). Off:
// removes the entry and the defaults only where they name this program.
void set_torrent_handlers(bool on, const std::filesystem::path& program);
// The entry written again for a moved or updated program; the defaults stay as they are, so a
// choice another program holds is never taken back.
void renew_torrent_handlers(const std::filesystem::path& program);

// Whether the desktop's default for .torrent files is an entry that runs the program.
bool opens_torrent_files(const std::filesystem::path& program);
// The names of the programs that open magnet links or .torrent files instead of this one.
std::vector<std::string> torrent_defaults_elsewhere(const std::filesystem::path& program);
// Whether a system data folder holds our entry for this program (an install for everyone).
bool registered_for_everyone(const std::filesystem::path& program);

}  // namespace jvr_platform::handlers
