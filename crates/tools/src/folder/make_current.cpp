/*
 * Records a freshly unpacked version as the current one, then removes the version folders no
 * longer needed. current.json is written before anything is deleted, so a failed write costs no
 * installed copy. The folders of the new record, of the previous record and of running programs
 * stay. Clean-up errors are dropped, and the call still succeeds.
 */
#include <set>

#include "jvr_tools/installed.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools {
namespace {

// The version folder a record keeps: the first part of its program's path below the program
// folder, else its version text.
std::string kept_folder(const std::filesystem::path& program_folder, const Installed& record) {
  // With program folder "/t/ffmpeg", "/t/ffmpeg/7.1/ffmpeg" becomes "7.1/ffmpeg" and gives "7.1".
  // A program elsewhere starts with "..", so its version text is used.
  const auto relative = record.exe.lexically_relative(program_folder);
  if (!relative.empty() && *relative.begin() != ".." && relative.is_relative()) {
    return relative.begin()->string();
  }
  return record.version;
}

// The folders below `program_folder` that hold a running program, from /proc/<pid>/exe.
std::set<std::string> folders_in_use(const std::filesystem::path& program_folder) {
  std::set<std::string> in_use;
  std::error_code ec;
  // The links in /proc hold resolved paths, so the folder is resolved as well; a symlink above it
  // would otherwise hide each match.
  const auto real_folder = std::filesystem::weakly_canonical(program_folder, ec);
  if (ec) return in_use;
  std::filesystem::directory_iterator processes("/proc", ec);
  for (; !ec && processes != std::filesystem::directory_iterator(); processes.increment(ec)) {
    const std::string pid = processes->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    const auto exe = std::filesystem::read_symlink(processes->path() / "exe", link_error);
    // Processes that have just ended, or whose link this user may not read, are skipped.
    if (link_error) continue;
    const auto relative = exe.lexically_relative(real_folder);
    if (!relative.empty() && *relative.begin() != ".." && relative.is_relative()) {
      in_use.insert(relative.begin()->string());
    }
  }
  return in_use;
}

}  // namespace

std::expected<Installed, Error> make_current(const std::filesystem::path& program_folder,
                                             Installed now) {
  // Must be read before the write below replaces it, or the previous version's folder would be
  // lost from the keep list.
  const auto old = read_current(program_folder);
  auto text = current_text(now);
  if (!text) return std::unexpected(text.error());
  if (auto written = kiln_atomic::atomic_write(program_folder / "current.json", *text); !written) {
    return std::unexpected(Error::Io{written.error()});
  }
  std::set<std::string> keep = folders_in_use(program_folder);
  keep.insert(kept_folder(program_folder, now));
  if (old) keep.insert(kept_folder(program_folder, *old));
  std::error_code ec;
  std::vector<std::filesystem::path> gone;
  std::filesystem::directory_iterator entries(program_folder, ec);
  for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    std::error_code type_error;
    // is_directory follows links, so the second test is what leaves linked folders alone.
    if (!entries->is_directory(type_error) || entries->is_symlink(type_error)) continue;
    const std::string name = kiln_text::lossy_utf8(entries->path().filename().string());
    if (!keep.contains(name)) gone.push_back(entries->path());
  }
  // Removal waits until the walk is over, so the folder doesn't change under its iterator.
  for (const auto& folder : gone) {
    std::error_code remove_error;
    std::filesystem::remove_all(folder, remove_error);
  }
  return now;
}

}  // namespace jvr_tools
