/*
 * Moves an extracted tree from its output folder to the target, leaving behind entries that scan()
 * finds unsafe. move_out() scans first, then hands the remaining top items to a Mover, which
 * renames whole subtrees where it can and rebuilds folders that hold an excluded entry. Last,
 * prune() removes the emptied folders. check_tree() uses the same scan but deletes what it finds
 * and tells the writer.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_extract/safe.hpp"
#include "safe/at.hpp"

namespace jvr_extract::safe {
namespace {

namespace fs = std::filesystem;

spdlog::logger& move_log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::extract");
}

// A link at path is followed here, unlike in the at functions, so a target folder may be reached
// through one.
kiln_os::IoResult<kiln_os::UniqueFd> open_folder(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(kiln_os::IoError::last_os_error());
  return kiln_os::UniqueFd(fd);
}

kiln_os::IoResult<struct stat> lstat_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(kiln_os::IoError::last_os_error());
  return st;
}

// The items directly in folder that are readable and not excluded.
kiln_os::IoResult<std::vector<fs::path>> top_items(const fs::path& folder,
                                                   const std::vector<fs::path>& excluded) {
  std::error_code ec;
  std::vector<fs::path> items;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // Paths are compared as written. This works because scan() and this loop both build theirs
    // from the same folder path.
    if (std::ranges::find(excluded, it->path()) == excluded.end()) items.push_back(it->path());
  }
  if (ec) return std::unexpected(kiln_os::IoError::from_errno(ec.value()));
  return items;
}

// Removes the empty folders left below folder (and folder itself), children first.
void prune(const fs::path& folder) {
  // The list grows while it is walked, so a folder comes before its subfolders, and the reverse
  // order below meets children first.
  std::vector<fs::path> folders{folder};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::error_code ec;
    for (fs::directory_iterator it(folders[i], ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      // symlink_status doesn't follow links, so a linked folder is not entered.
      if (fs::is_directory(it->symlink_status(ec))) folders.push_back(it->path());
    }
  }
  // rmdir fails on a folder that still holds something, which keeps left-behind entries and the
  // folders above them.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    (void)::rmdir(it->c_str());
}

Result<Report> cannot_read(const fs::path& output, const fs::path& target,
                           const kiln_os::IoError& error) {
  move_log().warn("extract: {} can't be read: {}; nothing was moved out of it", output.string(),
                  error.message);
  return std::unexpected(Error::MoveStopped{error.message, target, output});
}

}  // namespace

// Walks the tree with a stack instead of recursion. An unsafe folder is reported once and not
// entered, so it stands for all below it, and no result lies under another. Any folder that can't
// be read fails the whole scan, since a partial list would pass for a complete one.
kiln_os::IoResult<std::vector<Unsafe>> scan(const fs::path& folder, std::uint64_t max_depth) {
  std::vector<Unsafe> unsafe;
  std::vector<fs::path> stack{folder};
  while (!stack.empty()) {
    const fs::path here = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    for (fs::directory_iterator it(here, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      auto st = lstat_of(it->path());
      if (!st) return std::unexpected(std::move(st.error()));
      const std::string name = it->path().lexically_relative(folder).string();
      // Tested before the name, so a link gets the link reason whatever it is called, and is never
      // entered.
      if (S_ISLNK(st->st_mode)) {
        unsafe.push_back({it->path(), name, std::string(kLink)});
        continue;
      }
      auto rel = rel_path(name, max_depth);
      if (!rel) {
        unsafe.push_back({it->path(), name, std::string(rel.error())});
        continue;
      }
      // A name passes only if rel_path() leaves it unchanged. A file called "a\b" is split there
      // and comes back with a "/", so it is reported.
      if (rel->string() != name) {
        unsafe.push_back({it->path(), name, std::string(kUnsafeName)});
        continue;
      }
      if (S_ISDIR(st->st_mode)) stack.push_back(it->path());
    }
    if (ec) return std::unexpected(kiln_os::IoError::from_errno(ec.value()));
  }
  return unsafe;
}

Result<void> check_tree(const fs::path& folder, Writer& writer) {
  // Counts path components below folder: an entry with 65 of them is reported, and if it is a
  // folder, nothing below it is visited.
  constexpr std::uint64_t kDepth = 64;
  auto unsafe = scan(folder, kDepth);
  if (!unsafe) return io_failure(std::move(unsafe.error()));
  for (const Unsafe& entry : *unsafe) {
    // Looked up again just before removal. Removing one entry can't take a later one with it,
    // because scan() returns none nested in another.
    auto st = lstat_of(entry.path);
    if (!st) return io_failure(std::move(st.error()));
    if (S_ISDIR(st->st_mode)) {
      std::error_code ignored;
      fs::remove_all(entry.path, ignored);
    } else if (::unlink(entry.path.c_str()) != 0) {
      (void)::rmdir(entry.path.c_str());
    }
    writer.skip(entry.name, entry.reason);
  }
  return {};
}

// Returns path if nothing has that name, otherwise a numbered one, and counts the renaming at
// once, so it must be called once per item. The name may be taken again before use; the caller's
// mkdir or rename has to cope with that.
fs::path Mover::free(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
  ++renamed_;
  return numbered(path);
}

// True when source is excluded itself or lies above an excluded path. Whole components are
// compared: "/out/a" holds "/out/a/x", but "/out/ab" doesn't.
bool Mover::holds_excluded(const fs::path& source) const {
  return std::ranges::any_of(excluded_, [&](const fs::path& excluded) {
    auto [s, e] = std::ranges::mismatch(source, excluded);
    return s == source.end();
  });
}

// Lets mkdirat find out whether a name is taken, so the folder returned is always one made here
// and never an existing one that would be merged into.
kiln_os::IoResult<fs::path> Mover::make_dir(const fs::path& wanted) {
  auto parent = open_folder(wanted.parent_path());
  if (!parent) return std::unexpected(std::move(parent.error()));
  const std::string name = wanted.filename().native();
  std::string candidate = name;
  for (std::uint64_t n = 1;; ++n) {
    if (::mkdirat(parent->get(), candidate.c_str(), 0777) == 0) {
      if (n > 1) ++renamed_;
      return wanted.parent_path() / candidate;
    }
    if (errno != EEXIST) return std::unexpected(kiln_os::IoError::last_os_error());
    candidate = numbered_name(name, n);
  }
}

kiln_os::IoResult<void> Mover::entry(const fs::path& source, const fs::path& destination) {
  // free() already counts a changed name. The later count therefore applies only where wanted is
  // still the destination, or one item would be counted twice.
  const fs::path wanted = free(destination);
  // A folder with something excluded inside can't be renamed whole, since the excluded entry would
  // go along. A new folder is made and the children are moved one by one; the old folder stays for
  // prune().
  if (holds_excluded(source)) {
    auto made = make_dir(wanted);
    if (!made) return std::unexpected(std::move(made.error()));
    // Collected before any is moved, so the renames don't disturb the iteration and a read error
    // stops this folder before its first child moves. Sorting makes the order repeatable.
    std::vector<fs::path> children;
    std::error_code ec;
    for (fs::directory_iterator it(source, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      children.push_back(it->path());
    }
    if (ec) return std::unexpected(kiln_os::IoError::from_errno(ec.value()));
    std::ranges::sort(children);
    for (const fs::path& child : children) {
      if (std::ranges::find(excluded_, child) != excluded_.end() || !child.has_filename()) {
        continue;
      }
      if (auto moved = entry(child, *made / child.filename()); !moved) return moved;
    }
    return {};
  }
  auto from = open_folder(source.parent_path());
  if (!from) return std::unexpected(std::move(from.error()));
  auto to = open_folder(wanted.parent_path());
  if (!to) return std::unexpected(std::move(to.error()));
  auto placed = at::rename_free(from->get(), source.filename().native(), to->get(),
                                wanted.filename().native());
  if (!placed) return std::unexpected(std::move(placed.error()));
  // Something made the free name meanwhile; the next numbered one was taken instead.
  if (placed->renamed && wanted == destination) ++renamed_;
  const fs::path moved = wanted.parent_path() / placed->name;
  auto st = lstat_of(moved);
  if (!st) return std::unexpected(std::move(st.error()));
  // A folder arrived in one rename, so its files are marked and counted by walking it at the new
  // place.
  if (S_ISDIR(st->st_mode)) {
    auto marked = mark_all(moved, mark_);
    if (!marked) return std::unexpected(std::move(marked.error()));
    files_ += *marked;
  } else {
    if (mark_) mark_(moved);
    ++files_;
  }
  return {};
}

// Items already moved stay at the destination when a later one fails; the error then names both
// places. Skipped entries are reported, not treated as a failure.
Result<Report> move_out(const fs::path& output, const fs::path& target, std::string_view base_name,
                        Layout layout, std::uint64_t max_depth, const Mark& mark) {
  auto unsafe = scan(output, max_depth);
  if (!unsafe) return cannot_read(output, target, unsafe.error());
  Report report;
  std::vector<fs::path> excluded;
  for (const Unsafe& entry : *unsafe) {
    excluded.push_back(entry.path);
    report.skipped.push_back(Skipped{entry.name, entry.reason});
  }
  auto items = top_items(output, excluded);
  if (!items) return cannot_read(output, target, items.error());
  // Excluded items don't count: two top items of which one is unsafe make one, and
  // FolderWhenSeveral adds no folder.
  const bool folder =
      layout == Layout::AlwaysFolder || (layout == Layout::FolderWhenSeveral && items->size() >= 2);
  Mover mover(mark, excluded);
  fs::path destination = target;
  // Captures by reference, so it reports the destination and the file count as they are when the
  // move stops.
  auto stopped = [&](const kiln_os::IoError& error) -> Result<Report> {
    move_log().warn("extract: moving out of {} stopped: {}; moved so far: {}", output.string(),
                    error.message, mover.files());
    return std::unexpected(Error::MoveStopped{error.message, destination, output});
  };
  if (folder) {
    destination = mover.free(target / jvr_engine::naming::sanitize(base_name));
    // mkdir fails if the name was taken since free() looked, so the move stops instead of mixing
    // with another folder.
    if (::mkdir(destination.c_str(), 0777) != 0) return stopped(kiln_os::IoError::last_os_error());
  }
  for (const fs::path& item : *items) {
    if (auto moved = mover.entry(item, destination / item.filename()); !moved) {
      return stopped(moved.error());
    }
  }
  prune(output);
  std::error_code ec;
  // The output folder survives prune() when something was left in it, such as a skipped entry, and
  // the report then says where.
  if (fs::exists(fs::symlink_status(output, ec))) report.left_in = output;
  report.folder = destination;
  report.files = mover.files();
  report.renamed = mover.renamed();
  return report;
}

}  // namespace jvr_extract::safe
