/*
 * Registers the program as the desktop's handler for magnet links and torrent files, withdraws it,
 * and tells who holds those types now. Registration writes our entry into the user's data folder
 * and then has xdg-mime choose it; withdrawal removes the entry and edits the user's defaults
 * directly. The queries go from a type to its default id, from the id to an entry file, and from
 * that entry's command to a comparison with the program's path, so an entry under our id that runs
 * another program does not count as ours.
 */
#include "jvr_platform/handlers.hpp"

#include <sstream>

#include "jvr_platform/desktop_entry.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_platform::handlers {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTypes[] = {kMagnet, kTorrent};

// A missing or unreadable entry counts as not running the program.
bool entry_runs(const fs::path& file, const fs::path& program) {
  const auto entry = desktop::read_entry(file);
  return entry && runs_program(entry->exec, program);
}

void write_entry(const fs::path& program) {
  const fs::path file = entry_file();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  (void)kiln_atomic::atomic_write(file, entry_text(program));
}

// The user's defaults without the lines that choose our entry for the two types.
void drop_our_defaults() {
  const fs::path file = desktop::config_home() / "mimeapps.list";
  auto text = kiln_os::read_regular(file, kiln_os::bound::kRecord);
  if (!text) return;
  std::istringstream in(std::move(*text));
  std::string kept;
  bool changed = false;
  bool defaults = false;
  for (std::string line; std::getline(in, line);) {
    // Each group header switches the flag, so lines in the other groups are kept even when they
    // name our id.
    if (line.starts_with('[')) defaults = line == "[Default Applications]";
    const auto eq = line.find('=');
    if (defaults && eq != std::string::npos) {
      const std::string_view type = kiln_text::trim_ascii(std::string_view(line).substr(0, eq));
      const std::string_view id = kiln_text::trim_ascii(std::string_view(line).substr(eq + 1));
      // Only a line whose whole value is our id, with or without one closing semicolon, is
      // dropped. A list that names another application as well stays untouched.
      const bool ours = id == kDesktopId || id == std::string(kDesktopId) + ";";
      if (ours && (type == kMagnet || type == kTorrent)) {
        changed = true;
        continue;
      }
    }
    // getline took the line end off, so it is put back; a last line without one gains it.
    kept += line + "\n";
  }
  if (changed) (void)kiln_atomic::atomic_write(file, kept);
}

// Read from the association files: asking xdg-mime costs a tenth of a second of processes,
// and the dialog pass asks on the UI thread.
std::string default_for(std::string_view type) {
  return desktop::default_application(type).value_or(std::string());
}

}  // namespace

// Compares the first word as a path and ignores the arguments: "/opt/x %u" runs /opt/x, while "x
// %u" does not, as no search along PATH is made.
bool runs_program(std::string_view command_line, const fs::path& program) {
  if (program.empty()) return false;
  const auto words = desktop::exec_words(command_line);
  return !words.empty() && fs::path(words.front()) == program;
}

fs::path entry_file() {
  return desktop::data_home() / "applications" / kDesktopId;
}

std::string entry_text(const fs::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Skerry Download Manager\n"
         "GenericName=Download Manager\n"
         "Comment=Downloads files, videos and torrents\n"
         "Exec=" +
         desktop::exec_quoted(program.string()) +
         " %u\n"
         "Icon=skerrydownloadmanager\n"
         "Terminal=false\n"
         "Categories=Network;FileTransfer;\n"
         "MimeType=x-scheme-handler/magnet;application/x-bittorrent;\n";
}

void set_torrent_handlers(bool on, const fs::path& program) {
  if (program.empty()) return;
  if (on) {
    // The entry is written first, so the id given to xdg-mime already has a file behind it.
    write_entry(program);
    (void)desktop::tool_output({"xdg-mime", "default", std::string(kDesktopId),
                                std::string(kMagnet), std::string(kTorrent)});
    return;
  }
  const fs::path file = entry_file();
  std::error_code ec;
  // An entry that runs another program stays. The lines choosing our id are dropped in either
  // case.
  if (entry_runs(file, program)) fs::remove(file, ec);
  drop_our_defaults();
}

void renew_torrent_handlers(const fs::path& program) {
  // Rewrites the entry alone, so the user's choice of defaults is not changed by a renewal.
  if (!program.empty()) write_entry(program);
}

bool opens_torrent_files(const fs::path& program) {
  const std::string id = default_for(kTorrent);
  if (id.empty()) return false;
  const auto file = desktop::find_application(id);
  return file && entry_runs(*file, program);
}

std::vector<std::string> torrent_defaults_elsewhere(const fs::path& program) {
  std::vector<std::string> names;
  if (program.empty()) return names;
  for (const std::string_view type : kTypes) {
    const std::string id = default_for(type);
    if (id.empty()) continue;
    const auto file = desktop::find_application(id);
    const auto entry = file ? desktop::read_entry(*file) : std::nullopt;
    if (entry && runs_program(entry->exec, program)) continue;
    // Our own id with an entry that cannot be read is not another program, so it is not reported.
    if (!entry && id == kDesktopId) continue;
    // An entry with a blank name is reported by its id.
    std::string name = entry && !kiln_text::trim_ascii(entry->name).empty() ? entry->name : id;
    // One application holding both types is named once.
    bool known = false;
    for (const std::string& n : names)
      known = known || kiln_text::same_ascii(n, name);
    if (!known) names.push_back(std::move(name));
  }
  return names;
}

bool registered_for_everyone(const fs::path& program) {
  // Looks in the system's data folders only; an entry in the user's own folder does not count
  // here.
  for (const fs::path& dir : desktop::data_dirs())
    if (entry_runs(dir / "applications" / kDesktopId, program)) return true;
  return false;
}

}  // namespace jvr_platform::handlers
