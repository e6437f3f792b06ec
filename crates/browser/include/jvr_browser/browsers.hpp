#pragma once
// Browser names from program files, and where the running program lies.

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_browser::browsers {

struct BrowserProgram {
  std::string_view program;      // the program file's name, lower case
  std::string_view folder_hint;  // empty: any folder; else the lower-cased path must hold it
  std::string_view name;         // the browser's display name
};

// Searched in this order: chrome.exe (and Linux's chrome) stands for several browsers, told
// apart by their folders. The Windows file names come first, then the Linux program names.
inline constexpr std::array<BrowserProgram, 35> PROGRAMS = {{
    {"chrome.exe", "\\google\\chrome\\", "Google Chrome"},
    {"chrome.exe", "\\imput\\helium\\", "Helium"},
    {"chrome.exe", "\\chromium\\", "Chromium"},
    {"msedge.exe", "", "Microsoft Edge"},
    {"brave.exe", "", "Brave"},
    {"vivaldi.exe", "", "Vivaldi"},
    {"opera.exe", "", "Opera"},
    {"thorium.exe", "", "Thorium"},
    {"firefox.exe", "", "Mozilla Firefox"},
    {"zen.exe", "", "Zen Browser"},
    {"librewolf.exe", "", "LibreWolf"},
    {"floorp.exe", "", "Floorp"},
    {"waterfox.exe", "", "Waterfox"},
    {"google-chrome", "", "Google Chrome"},
    {"google-chrome-stable", "", "Google Chrome"},
    {"chrome", "/google/chrome/", "Google Chrome"},
    {"chromium", "", "Chromium"},
    {"chromium-browser", "", "Chromium"},
    {"chrome", "/chromium/", "Chromium"},
    {"microsoft-edge", "", "Microsoft Edge"},
    {"microsoft-edge-stable", "", "Microsoft Edge"},
    {"brave-browser", "", "Brave"},
    {"brave", "", "Brave"},
    {"vivaldi", "", "Vivaldi"},
    {"vivaldi-stable", "", "Vivaldi"},
    {"opera", "", "Opera"},
    {"helium", "", "Helium"},
    {"thorium-browser", "", "Thorium"},
    {"firefox", "", "Mozilla Firefox"},
    {"firefox-esr", "", "Mozilla Firefox"},
    {"zen-browser", "", "Zen Browser"},
    {"zen", "", "Zen Browser"},
    {"librewolf", "", "LibreWolf"},
    {"floorp", "", "Floorp"},
    {"waterfox", "", "Waterfox"},
}};

// The display name of a known browser's program file (a Windows or a Linux path); none for any
// other.
std::optional<std::string> windows_named(std::string_view path);

// The path made absolute and canonical where it exists: the longest existing leading part is
// resolved by the file system and the missing names are joined back unchanged. Without any
// existing part the path comes back as given. Never fails.
std::filesystem::path full_path(const std::filesystem::path& path);

// The system's temporary folder, then $TMP, $TEMP, $TMPDIR and $SystemRoot/Temp where set;
// only absolute paths.
std::vector<std::filesystem::path> temporary_folders();

// Whether the program lies in a folder that goes away when the tool that unpacked it quits:
// an archive tool's extraction folder anywhere above it, or one of the given folders.
bool temporary(const std::filesystem::path& program,
               std::span<const std::filesystem::path> folders);

bool in_temporary_folder(const std::filesystem::path& program);

}  // namespace jvr_browser::browsers
