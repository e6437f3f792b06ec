#include <chrono>
#include <map>
#include <mutex>

#include "jvr_ipc/data_dir.hpp"
#include "jvr_ipc/private_write.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "store/files.hpp"

namespace skerrydownloadmanager::store {

namespace {

constexpr auto kGenerationAge = std::chrono::seconds(600);

// The list files this process wrote, as they were right after the write: a file still in that
// state is known to parse, so a save need not read it through again.
struct Written {
  std::mutex lock;
  std::map<std::filesystem::path, FileStamp> stamps;
};

Written& written() {
  static Written w;
  return w;
}

bool known_good(const std::filesystem::path& list) {
  const auto now = stamp_of(list);
  if (!now) return false;
  std::lock_guard lock(written().lock);
  auto it = written().stamps.find(list);
  return it != written().stamps.end() && it->second == *now;
}

void remember(const std::filesystem::path& list) {
  const auto now = stamp_of(list);
  std::lock_guard lock(written().lock);
  if (now) {
    written().stamps[list] = *now;
  } else {
    written().stamps.erase(list);
  }
}

bool generations_rotate(const std::filesystem::path& first, const std::string& current) {
  std::error_code ec;
  const auto mtime = std::filesystem::last_write_time(first, ec);
  if (ec) return true;
  const auto now = std::filesystem::file_time_type::clock::now();
  if (mtime > now) return true;
  if (now - mtime < kGenerationAge) return false;
  auto old = read_whole(first);
  return !old || *old != current;
}

// The current list, copied into .bak and every 600 s into the generations.
void keep_copies(const std::filesystem::path& list) {
  auto current = read_whole(list);
  if (!current) return;
  // A file damaged on disk during the run yields no copies: they would spread the damage.
  if (!known_good(list) && !parse_bytes(*current)) return;
  (void)plain_private_write(backup_path(list), *current);
  const auto first = generation_path(list, 1);
  if (!generations_rotate(first, *current)) return;
  std::error_code ec;
  if (std::filesystem::exists(first, ec)) {
    std::filesystem::rename(first, generation_path(list, 2), ec);
  }
  (void)plain_private_write(first, *current);
}

}  // namespace

jvr_platform::IoResult<void> write(const std::filesystem::path& list, std::string_view bytes) {
  const auto folder = list.parent_path();
  if (!folder.empty() && !jvr_ipc::create_private_folder(folder)) {
    return std::unexpected(jvr_platform::IoError::last_os_error());
  }
  keep_copies(list);
  if (auto done = jvr_ipc::private_write(list, bytes); !done) return done;
  remember(list);
  return {};
}

}  // namespace skerrydownloadmanager::store
