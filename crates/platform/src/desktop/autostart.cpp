/*
 * Keeps the program's login entry as one .desktop file in the user's autostart folder. That file
 * is the only state: each query parses it anew. Removal and renewal first compare the entry's
 * command with the program's path, while switching on overwrites what is there. Without a name,
 * the query and both changes do nothing and report false where they report at all.
 */
#include "jvr_platform/autostart.hpp"

#include <cstdlib>

#include "jvr_platform/desktop_entry.hpp"
#include "jvr_platform/handlers.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_platform::autostart {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::optional<std::string> run_value(bool offscreen) {
  if (!offscreen) return std::string(kRunValue);
  const char* test = std::getenv("JVR_TEST_RUN_VALUE");
  // An offscreen run never gets the regular value: a variable that is unset or lacks the prefix
  // gives none.
  if (!test || !std::string_view(test).starts_with(kTestPrefix)) return std::nullopt;
  return std::string(test);
}

fs::path entry_file(std::string_view name) {
  return desktop::config_home() / "autostart" / (std::string(name) + ".desktop");
}

std::string entry_text(const fs::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Skerry Download Manager\n"
         "Comment=Starts in the notification area\n"
         "Exec=" +
         desktop::exec_quoted(program.string()) +
         " /startup\n"
         "Icon=skerrydownloadmanager\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> run_command(std::string_view name) {
  const auto entry = desktop::read_entry(entry_file(name));
  if (!entry) return std::nullopt;
  return entry->exec;
}

bool run_at_startup(const std::optional<std::string>& name) {
  return name && run_command(*name).has_value();
}

void set_run_at_startup(const std::optional<std::string>& name, bool on, const fs::path& program) {
  if (!name) return;
  const fs::path file = entry_file(*name);
  if (on) {
    if (program.empty()) return;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    (void)kiln_atomic::atomic_write(file, entry_text(program));
    return;
  }
  // An entry another program put under our name stays.
  const auto command = run_command(*name);
  // With no readable entry there is no command to compare and the removal goes ahead; a missing
  // file is no error to it.
  if (command && !handlers::runs_program(*command, program)) return;
  std::error_code ec;
  fs::remove(file, ec);
}

bool update_run_at_startup(const std::optional<std::string>& name, const fs::path& program) {
  if (!name) return false;
  const auto command = run_command(*name);
  if (!command || !handlers::runs_program(*command, program)) return false;
  const auto words = desktop::exec_words(*command);
  // Word 0 is the program itself. An entry that already has the switch is left as it is, and false
  // says nothing was rewritten.
  for (std::size_t i = 1; i < words.size(); ++i)
    if (kiln_text::same_ascii(words[i], "/startup")) return false;
  set_run_at_startup(name, true, program);
  return true;
}

}  // namespace jvr_platform::autostart
