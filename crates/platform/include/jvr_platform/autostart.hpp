#pragma once
// Starting with the session: a desktop entry in the user's autostart folder whose command runs
// this program with "/startup", which starts it in the notification area.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_platform::autostart {

inline constexpr std::string_view kRunValue = "SkerryDownloadManager";
inline constexpr std::string_view kTestPrefix = "SkerryDownloadManagerTest";

// The entry's name: kRunValue; in the off-screen test mode only $JVR_TEST_RUN_VALUE when it
// begins with kTestPrefix, else none (and the entry is never touched).
std::optional<std::string> run_value(bool offscreen);

// $XDG_CONFIG_HOME/autostart/<name>.desktop
std::filesystem::path entry_file(std::string_view name);

// The entry's command line; none when there is no entry.
std::optional<std::string> run_command(std::string_view name);
bool run_at_startup(const std::optional<std::string>& name);
// On writes the entry for the program; off removes it when its command runs this program.
void set_run_at_startup(const std::optional<std::string>& name, bool on,
                        const std::filesystem::path& program);
// An entry of this program without "/startup" is written again; true when it was.
bool update_run_at_startup(const std::optional<std::string>& name,
                           const std::filesystem::path& program);

// The entry file's text.
std::string entry_text(const std::filesystem::path& program);

}  // namespace jvr_platform::autostart
