#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <span>
#include <string_view>

#include "jvr_platform/data_dir.hpp"
#include "kiln_atomic/private_write.hpp"
#include "skerrydownloadmanager/secrets/prepared.hpp"
#include "skerrydownloadmanager/secrets/vault.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "store/files.hpp"
#include "store/known_good.hpp"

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

}  // namespace

void remember_good(const std::filesystem::path& list) {
  const auto now = stamp_of(list);
  std::lock_guard lock(written().lock);
  if (now) {
    written().stamps[list] = *now;
  } else {
    written().stamps.erase(list);
  }
}

namespace {

// The current list's bytes, read once when first needed.
class Current {
 public:
  explicit Current(const std::filesystem::path& list) : list_(list) {}
  const std::string* bytes() {
    if (!tried_) {
      tried_ = true;
      if (auto b = read_whole(list_)) bytes_ = std::move(*b);
    }
    return bytes_ ? &*bytes_ : nullptr;
  }

 private:
  const std::filesystem::path& list_;
  bool tried_ = false;
  std::optional<std::string> bytes_;
};

bool generations_rotate(const std::filesystem::path& first, Current& current) {
  std::error_code ec;
  const auto mtime = std::filesystem::last_write_time(first, ec);
  if (ec) return true;
  const auto now = std::filesystem::file_time_type::clock::now();
  if (mtime > now) return true;
  if (now - mtime < kGenerationAge) return false;
  auto old = read_whole(first);
  const std::string* bytes = current.bytes();
  return !old || bytes == nullptr || *old != *bytes;
}

// Gives the current list file the name `copy` too: the list is about to be replaced by a new
// file, so the copy keeps the old content without a byte being copied. Where the file system
// has no hard links (or the list is a symbolic link) the bytes are written instead.
// A generation's age counts from when it was made, so a linked one is stamped now.
void keep_as(const std::filesystem::path& list, const std::filesystem::path& copy, bool linkable,
             bool stamp_now, Current& current) {
  if (linkable) {
    const std::filesystem::path staging = copy.native() + ".link";
    ::unlink(staging.c_str());
    if (::link(list.c_str(), staging.c_str()) == 0) {
      ::chmod(staging.c_str(), 0600);
      if (stamp_now) ::utimensat(AT_FDCWD, staging.c_str(), nullptr, 0);
      if (::rename(staging.c_str(), copy.c_str()) == 0) return;
      ::unlink(staging.c_str());
    }
  }
  if (const std::string* bytes = current.bytes()) (void)plain_private_write(copy, *bytes);
}

// The current list, copied into .bak and every 600 s into the generations.
void keep_copies(const std::filesystem::path& list) {
  struct stat st {};
  if (::lstat(list.c_str(), &st) != 0) return;
  Current current(list);
  // A file damaged on disk during the run yields no copies: they would spread the damage.
  if (!known_good(list)) {
    const std::string* bytes = current.bytes();
    if (bytes == nullptr) return;
    // Sealed values are taken as text: neither the keychain nor the seal is asked.
    const secrets::prepared::Reset prepared;
    if (!parse_bytes(*bytes)) return;
  }
  const bool linkable = S_ISREG(st.st_mode);
  keep_as(list, backup_path(list), linkable, false, current);
  const auto first = generation_path(list, 1);
  if (!generations_rotate(first, current)) return;
  std::error_code ec;
  if (std::filesystem::exists(first, ec)) {
    const auto second = generation_path(list, 2);
    std::filesystem::rename(first, second, ec);
    // It may come from a program that left its copies readable by others.
    if (!ec) ::chmod(second.c_str(), 0600);
  }
  keep_as(list, first, linkable, true, current);
}

jvr_platform::IoResult<void> write_pieces(const std::filesystem::path& list,
                                          const kiln_atomic::NextPieces& bytes) {
  const auto folder = list.parent_path();
  if (!folder.empty() && !jvr_platform::create_private_folder(folder)) {
    return std::unexpected(jvr_platform::IoError::last_os_error());
  }
  keep_copies(list);
  if (auto done = kiln_atomic::private_write(list, bytes); !done) return done;
  remember_good(list);
  // The file now refers to the keychain entries it holds; the vault may drop the others.
  secrets::global().saved();
  return {};
}

}  // namespace

jvr_platform::IoResult<void> write(const std::filesystem::path& list, std::string_view bytes) {
  return write_pieces(list, kiln_atomic::in_one_step(std::span<const std::string_view>(&bytes, 1)));
}

jvr_platform::IoResult<void> write(const std::filesystem::path& list, const Encoded& bytes) {
  // Pieces still being encoded are written as they come; the copies are kept first, while the
  // list file is still the old one.
  return write_pieces(list, bytes.steps());
}

}  // namespace skerrydownloadmanager::store
