#pragma once
// Desktop entry files: what the desktop knows of a program (its name, its command line, the
// links and file types it opens), and where such files live.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_platform::desktop {

struct Entry {
  std::string name;  // Name=
  std::string exec;  // Exec=, string escapes undone, field codes and quoting kept
  std::vector<std::string> mime_types;
  std::vector<std::string> categories;
};

// The "Desktop Entry" group of the file; none when it cannot be read or has no such group.
std::optional<Entry> read_entry(const std::filesystem::path& file);

// A value with the file format's string escapes (\s \n \t \r \\) undone; the backslashes of
// the Exec quoting are left for its parser.
std::string unescape_value(std::string_view value);

// The words of an Exec= value, quoting undone; field codes ("%u") stay as words.
std::vector<std::string> exec_words(std::string_view exec);
// One argument as an Exec= value holds it: as it is when it holds none of the characters the
// quoting reserves, else in double quotes with those escaped and with the string escape of the
// file for backslashes; "%" doubled either way.
std::string exec_quoted(std::string_view argument);

// The program of a command word: as given when it holds a "/", else the first executable file
// of that name on PATH.
std::optional<std::filesystem::path> on_path(std::string_view word);

// $XDG_CONFIG_HOME, else ~/.config; $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path config_home();
std::filesystem::path data_home();
// The system data folders: $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<std::filesystem::path> data_dirs();
// The system configuration folders: $XDG_CONFIG_DIRS, else /etc/xdg.
std::vector<std::filesystem::path> config_dirs();

// The file of a desktop id ("firefox.desktop"): the user's applications folder first, then the
// system's; none when no folder holds it.
std::optional<std::filesystem::path> find_application(std::string_view id);

// The desktop id chosen as the default for a MIME type or "x-scheme-handler/<scheme>": the
// "[Default Applications]" of the mimeapps.list files in the association standard's order (the
// current desktop's own list first in each folder), then the older defaults.list; the first id
// listed there whose desktop file is installed. None when no file names one.
std::optional<std::string> default_application(std::string_view type);

// Runs one of the desktop's own tools (xdg-mime, xdg-settings) with an argv and no shell, and
// gives its standard output; none when it does not run or fails.
std::optional<std::string> tool_output(const std::vector<std::string>& argv);

}  // namespace jvr_platform::desktop
