#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_extract/extract.hpp"
#include "jvr_extract/safe.hpp"
#include "kiln_os/process_id.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_extract {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLongestRecord = 1 << 16;

// The process id of a staging folder's or record's name; none for any other name.
std::optional<int> staging_pid(std::string_view name) {
  if (!name.starts_with(safe::kStagingPrefix)) return std::nullopt;
  name.remove_prefix(safe::kStagingPrefix.size());
  if (name.ends_with(safe::kRecordSuffix)) name.remove_suffix(safe::kRecordSuffix.size());
  int pid = 0;
  const auto [after, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || after == name.data() || pid <= 0) return std::nullopt;
  std::string_view rest(after, name.data() + name.size() - after);
  if (!rest.starts_with('-') || rest.size() < 2) return std::nullopt;
  rest.remove_prefix(1);
  if (!std::ranges::all_of(rest, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return pid;
}

// A process that runs, even one of another user's, keeps its folder.
bool ended(int pid) {
  return pid != static_cast<int>(kiln_os::process_id()) && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::optional<safe::StagingRecord> read_record(const fs::path& path) {
  const auto text = kiln_os::read_regular(path, kLongestRecord, kiln_os::Links::refuse);
  if (!text) return std::nullopt;
  return safe::read_record_text(*text);
}

}  // namespace

std::vector<CutOff> cut_off_runs(const fs::path& folder) {
  auto log = jvr_crash::logs::logger("skerrydownloadmanager::extract");
  std::vector<CutOff> runs;
  std::vector<fs::path> stale;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto pid = staging_pid(name);
    if (pid && ended(*pid)) stale.push_back(it->path());
  }
  for (const fs::path& path : stale) {
    std::error_code ignored;
    if (path.native().ends_with(safe::kRecordSuffix)) {
      // A record whose folder is there is the folder's to handle.
      if (fs::exists(fs::symlink_status(fs::path(path).replace_extension(), ignored))) continue;
      const auto record = read_record(path);
      if (record && record->placed) {
        // Placed before the process ended: the caller keeps the result, then removes this.
        runs.push_back({record->archive, record->placed, path});
        continue;
      }
      // A run whose folder went with its process, removed by the watcher of its outside
      // program: started again like one whose folder is left.
      fs::remove(path, ignored);
      if (record) {
        log.info("extract: the extraction of {} was cut off", record->archive.string());
        runs.push_back({record->archive, std::nullopt, {}});
      }
      continue;
    }
    const fs::path record_path = path.string() + std::string(safe::kRecordSuffix);
    const auto record = read_record(record_path);
    std::error_code removed;
    fs::remove_all(path, removed);
    if (removed) {
      log.warn("extract: {} of an extraction cut off can't be removed: {}", path.string(),
               removed.message());
      continue;
    }
    fs::remove(record_path, removed);
    log.info("extract: removed {}, left by an extraction cut off{}", path.string(),
             record ? " (" + record->archive.string() + ")" : std::string());
    if (record) runs.push_back({record->archive, std::nullopt, {}});
  }
  return runs;
}

}  // namespace jvr_extract
