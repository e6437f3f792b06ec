/*
 * Manages a temporary folder inside the target, where an extraction is built before its items take
 * their final names. create() makes the folder and its record, keep_only() drops what the writer
 * didn't make, and place() renames the result into the target. keep_result() then replaces the
 * record with one that holds the report. The destructor clears away what remains, guided by moved_
 * and kept_.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_extract/safe.hpp"
#include "kiln_os/process_id.hpp"
#include "safe/at.hpp"

namespace jvr_extract::safe {
namespace {

// Staging folders of runs in parallel differ by this number.
std::uint64_t next_staging_number() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1);
}

bool is_dir_at(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Prunes one opened folder of the staged tree; whether anything below it was made by the writer.
kiln_os::IoResult<bool> prune(int dir, const std::set<MadeId>& made) {
  auto names = at::list(dir);
  if (!names) return std::unexpected(std::move(names.error()));
  bool kept = false;
  for (const std::string& name : *names) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry gone since the listing needs no removal.
      if (errno == ENOENT) continue;
      return std::unexpected(kiln_os::IoError::last_os_error());
    }
    // Entries are recognised by device and inode, not by name, so something put in place of a made
    // file under the same name is not taken for it.
    const bool ours = made.contains({st.st_dev, st.st_ino});
    // Besides folders, only regular files can be kept; a link goes even if its id is in the set.
    bool keep = ours && S_ISREG(st.st_mode);
    if (S_ISDIR(st.st_mode)) {
      const int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) return std::unexpected(kiln_os::IoError::last_os_error());
      const kiln_os::UniqueFd owned(sub);
      auto below = prune(sub, made);
      if (!below) return below;
      // A folder the writer didn't make stays if something it made lies anywhere below, as
      // removing it would take that along.
      keep = ours || *below;
    }
    if (keep) {
      kept = true;
    } else if (auto removed = at::remove_tree(dir, name); !removed) {
      return std::unexpected(std::move(removed.error()));
    }
  }
  return kept;
}

// The old name is removed first, so that O_EXCL creates a fresh file with mode 0600 and nothing is
// written through an existing file or link.
kiln_os::IoResult<void> write_new(int target_fd, const std::string& name, const std::string& text) {
  (void)::unlinkat(target_fd, name.c_str(), 0);
  const int fd =
      ::openat(target_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(kiln_os::IoError::last_os_error());
  const kiln_os::UniqueFd file(fd);
  // write may take only part of the text, so the loop goes on from where it stopped; an
  // interrupted call is repeated.
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(kiln_os::IoError::last_os_error());
    at += static_cast<std::size_t>(n);
  }
  return {};
}

kiln_os::IoResult<void> write_staging_record(int target_fd, const std::string& staging,
                                             const std::filesystem::path& archive) {
  return write_new(target_fd, staging + std::string(kRecordSuffix), archive.native());
}

}  // namespace

// root_ is built from the members, as the parameters have been moved from by then. Members are
// initialised in the order of their declaration, so target_ and name_ must be declared before
// root_.
Staging::Staging(std::filesystem::path target, kiln_os::UniqueFd target_fd, std::string name,
                 kiln_os::UniqueFd root_fd, std::filesystem::path archive)
    : target_(std::move(target)),
      target_fd_(std::move(target_fd)),
      name_(std::move(name)),
      root_(target_ / name_),
      root_fd_(std::move(root_fd)),
      archive_(std::move(archive)) {}

Result<Staging> Staging::create(const std::filesystem::path& target,
                                const std::filesystem::path& archive) {
  const int target_fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (target_fd < 0) return io_failure(kiln_os::IoError::last_os_error());
  kiln_os::UniqueFd owned_target(target_fd);
  // The process id and a counter make the name, ending in "4242-0" for the first run of process
  // 4242. cut_off_runs() reads the id back to see whether the process has ended.
  std::string name = std::string(kStagingPrefix) + std::to_string(kiln_os::process_id()) + "-" +
                     std::to_string(next_staging_number());
  // A folder of this name can only be left over, for example from an earlier process with the same
  // id.
  if (at::exists(target_fd, name)) {
    if (auto removed = at::remove_tree(target_fd, name); !removed) {
      return io_failure(removed.error());
    }
  }
  // The record comes before the folder, so a process that ends between the two steps leaves no
  // folder without one. With an empty archive there is no record.
  if (!archive.empty()) {
    if (auto recorded = write_staging_record(target_fd, name, archive); !recorded) {
      return io_failure(std::move(recorded.error()));
    }
  }
  if (::mkdirat(target_fd, name.c_str(), 0777) != 0) {
    // Saved before the clean-up, whose own calls change errno.
    kiln_os::IoError failed = kiln_os::IoError::last_os_error();
    (void)::unlinkat(target_fd, (name + std::string(kRecordSuffix)).c_str(), 0);
    return io_failure(std::move(failed));
  }
  const int root_fd =
      ::openat(target_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root_fd < 0) {
    kiln_os::IoError failed = kiln_os::IoError::last_os_error();
    (void)at::remove_tree(target_fd, name);
    (void)::unlinkat(target_fd, (name + std::string(kRecordSuffix)).c_str(), 0);
    return io_failure(std::move(failed));
  }
  return Staging(target, std::move(owned_target), std::move(name), kiln_os::UniqueFd(root_fd),
                 archive);
}

Staging::~Staging() {
  // Without a target descriptor this object owns nothing on disk.
  if (!target_fd_) return;
  if (!kept_) (void)::unlinkat(target_fd_.get(), (name_ + std::string(kRecordSuffix)).c_str(), 0);
  // After a rename of the whole folder, name_ no longer belongs to this run. When items were moved
  // singly, moved_ stays false and the emptied folder is removed below.
  if (moved_) return;
  (void)at::remove_tree(target_fd_.get(), name_);
}

kiln_os::IoResult<void> Staging::keep_only(const std::set<MadeId>& made) {
  auto pruned = prune(root_fd_.get(), made);
  if (!pruned) return std::unexpected(std::move(pruned.error()));
  return {};
}

// Call it after place(), with the report that returned. The returned path is that of the record,
// which from then on is the caller's to remove.
kiln_os::IoResult<std::filesystem::path> Staging::keep_result(const Report& placed) {
  const std::string record = name_ + std::string(kRecordSuffix);
  const std::string written = record + ".new";
  if (auto made = write_new(target_fd_.get(), written,
                            record_text({.archive = archive_, .placed = placed}));
      !made) {
    (void)::unlinkat(target_fd_.get(), written.c_str(), 0);
    return std::unexpected(std::move(made.error()));
  }
  // Whole or not at all: the record names the archive only until the rename.
  if (::renameat(target_fd_.get(), written.c_str(), target_fd_.get(), record.c_str()) != 0) {
    kiln_os::IoError failed = kiln_os::IoError::last_os_error();
    (void)::unlinkat(target_fd_.get(), written.c_str(), 0);
    return std::unexpected(std::move(failed));
  }
  // Set only once the rename has worked; after a failure the destructor still removes the old
  // record.
  kept_ = true;
  return target_ / record;
}

// Either renames the staging folder itself to the base name or moves its items one by one into the
// target. Taken names lead to numbered ones, and nothing is replaced. If an item fails, those
// placed before it stay.
Result<Report> Staging::place(std::string_view base_name, Layout layout, const Mark& mark) {
  auto items = at::list(root_fd_.get());
  if (!items) return io_failure(std::move(items.error()));
  const bool folder =
      layout == Layout::AlwaysFolder || (layout == Layout::FolderWhenSeveral && items->size() >= 2);
  Report report;
  if (folder) {
    auto placed = at::rename_free(target_fd_.get(), name_, target_fd_.get(),
                                  jvr_engine::naming::sanitize(base_name));
    if (!placed) return io_failure(std::move(placed.error()));
    // Set before marking, which can still fail: the folder already has its final name, and the
    // destructor must not look for it under the old one.
    moved_ = true;
    report.folder = target_ / placed->name;
    report.renamed = placed->renamed ? 1 : 0;
    auto marked = mark_all(report.folder, mark);
    if (!marked) return io_failure(std::move(marked.error()));
    report.files = *marked;
    return report;
  }
  report.folder = target_;
  for (const auto& item : *items) {
    // An item keeps its own name where that is free; each one that had to take a number adds to
    // renamed.
    auto placed = at::rename_free(root_fd_.get(), item, target_fd_.get(), item);
    if (!placed) return io_failure(std::move(placed.error()));
    if (placed->renamed) ++report.renamed;
    const std::filesystem::path destination = target_ / placed->name;
    if (is_dir_at(target_fd_.get(), placed->name)) {
      auto marked = mark_all(destination, mark);
      if (!marked) return io_failure(std::move(marked.error()));
      report.files += *marked;
    } else {
      if (mark) mark(destination);
      ++report.files;
    }
  }
  return report;
}

// Calls mark for each file below folder and returns their number; an empty mark just counts. Links
// are neither marked, counted nor followed. Files marked before an error stay marked.
kiln_os::IoResult<std::uint64_t> mark_all(const std::filesystem::path& folder, const Mark& mark) {
  std::vector<std::filesystem::path> stack{folder};
  std::uint64_t count = 0;
  while (!stack.empty()) {
    const std::filesystem::path here = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    std::filesystem::directory_iterator it(here, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      const auto status = it->symlink_status(ec);
      // Leaves the loop before the iterator's next step can overwrite ec, so the check below
      // returns this error.
      if (ec) break;
      if (std::filesystem::is_symlink(status)) continue;
      if (std::filesystem::is_directory(status)) {
        stack.push_back(it->path());
      } else {
        if (mark) mark(it->path());
        ++count;
      }
    }
    if (ec) return std::unexpected(kiln_os::IoError::from_errno(ec.value()));
  }
  return count;
}

}  // namespace jvr_extract::safe
