// The file work of an update: unpacking the release, putting its files over the program's and
// clearing what the last update set aside.
#include <algorithm>
#include <system_error>
#include <utility>

#include "archive/archive.hpp"
#include "install/steps.hpp"
#include "jvr_tools/update.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_tools::update {
namespace {

namespace fs = std::filesystem;

Error io_error(const std::error_code& ec, const std::string& what) {
  return Error::Io{jvr_platform::IoError::with(ec, what + ": " + ec.message())};
}

// Writes the archive's folders and files below the given folder. The first error ends it, and what
// was already written stays there.
std::expected<void, Error> unpack(const fs::path& archive_path, const fs::path& folder) {
  const auto bytes = kiln_os::read_regular(archive_path, kiln_os::bound::kArchive);
  if (!bytes) return std::unexpected(io_error(bytes.error().code, archive_path.string()));
  auto reader = ArchiveReader::open(bytes_of(*bytes));
  if (!reader) return std::unexpected(reader.error());
  while (true) {
    auto entry = reader->next();
    if (!entry) return std::unexpected(entry.error());
    // An entry without a value marks the end of the archive, while an error was handled just
    // above.
    if (!*entry) break;
    const ArchiveEntry& e = **entry;
    // An entry without a safe name is passed over and does not fail the archive.
    if (!e.safe_name) continue;
    const fs::path target = folder / *e.safe_name;
    if (e.type == ArchiveEntry::Type::Folder) {
      if (auto made = make_folder(target); !made) return made;
      continue;
    }
    // Links could point the next entry's write outside the folder.
    if (e.type != ArchiveEntry::Type::File) continue;
    // An archive may hold a file without listing its folder first, so the parent is made here too.
    if (auto made = make_folder(target.parent_path()); !made) return made;
    // Only the executable bit is carried over from the archive; the rest of the mode is fixed.
    if (auto written = reader->write_to(target, e.executable ? 0755 : 0644); !written)
      return written;
  }
  return {};
}

// What one replacement did, so that it can be undone.
struct Replaced {
  fs::path target;
  bool had_old = false;  // the target existed and now lies at `<target>.old`
};
struct MadeFolder {
  fs::path folder;
};

// Collects every change that replace_into makes, in order, so that replace_files can undo a failed
// run.
struct Journal {
  std::vector<Replaced> files;
  std::vector<MadeFolder> folders;

  void roll_back() {
    std::error_code ec;
    // Undoes the newest change first. The new file goes before the old one takes its name back,
    // and files go before folders, which can be removed only when empty. Outer folders were
    // recorded before inner ones, so the reverse order removes the inner ones first. An error does
    // not stop the remaining steps.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
      fs::remove(it->target, ec);
      if (it->had_old) fs::rename(it->target.string() + ".old", it->target, ec);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
      fs::remove(it->folder, ec);  // only when empty again
  }
};

// Takes the full list before the caller moves or deletes anything in the folder. Sorting fixes the
// order, which a directory listing does not promise.
std::vector<fs::directory_entry> sorted_entries(const fs::path& folder, std::error_code& ec) {
  std::vector<fs::directory_entry> entries;
  fs::directory_iterator it(folder, ec);
  if (ec) return entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  ec.clear();
  std::ranges::sort(entries, {}, [](const fs::directory_entry& e) { return e.path(); });
  return entries;
}

// Moves the tree under "from" over the one under "to", setting each existing file aside as ".old".
// On an error it returns at once and leaves the undoing to the caller, who holds the journal.
std::expected<void, Error> replace_into(const fs::path& from, const fs::path& to,
                                        std::optional<std::string_view> skip, Journal& journal) {
  std::error_code ec;
  const auto entries = sorted_entries(from, ec);
  if (ec) return std::unexpected(io_error(ec, from.string()));
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (skip && name == *skip) continue;
    const fs::path target = to / name;
    std::error_code kind_ec;
    if (entry.is_directory(kind_ec)) {
      // Asked before the folder is created, so that only folders made here are recorded and a
      // rollback leaves older ones alone.
      const bool existed = fs::is_directory(target, kind_ec);
      fs::create_directories(target, ec);
      if (ec) return std::unexpected(io_error(ec, target.string()));
      if (!existed) journal.folders.push_back({target});
      // The skipped name is not passed down, so it applies to the top level only.
      if (auto inner = replace_into(entry.path(), target, std::nullopt, journal); !inner)
        return inner;
      continue;
    }
    if (kind_ec) continue;
    Replaced step{target, false};
    // symlink_status looks at the link itself, so a link whose target is gone is set aside too.
    if (fs::exists(fs::symlink_status(target, ec))) {
      const fs::path old = target.string() + ".old";
      fs::remove(old, ec);
      // Windows lets a running program be renamed but not overwritten, so the old file is moved
      // away first.
      fs::rename(target, old, ec);
      if (ec) return std::unexpected(io_error(ec, target.string()));
      step.had_old = true;
    }
    fs::rename(entry.path(), target, ec);
    if (ec) {
      // A rename can't cross file systems, so a copy is tried when it fails.
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        // Recorded even though the copy failed, so that the rollback removes a half-written target
        // and puts the old file back.
        journal.files.push_back(step);
        return std::unexpected(io_error(ec, target.string()));
      }
    }
    journal.files.push_back(step);
  }
  return {};
}

}  // namespace

std::expected<void, Error> unzip(const fs::path& archive, const fs::path& folder) {
  return unpack(archive, folder);
}

std::expected<void, Error> untar(const fs::path& archive, const fs::path& folder) {
  return unpack(archive, folder);
}

// Looks through the one outer folder that many archives wrap around their files. With several
// entries, a lone file or a failed listing, the given folder itself is returned.
fs::path single_folder(const fs::path& folder) {
  std::error_code ec;
  const auto entries = sorted_entries(folder, ec);
  if (!ec && entries.size() == 1 && entries.front().is_directory(ec) && !ec)
    return entries.front().path();
  return folder;
}

// Either all files are replaced or the journal is played back. After a success the ".old" files
// remain until remove_old clears them.
std::expected<void, Error> replace_files(const fs::path& from, const fs::path& to,
                                         std::optional<std::string_view> skip) {
  Journal journal;
  auto done = replace_into(from, to, skip, journal);
  if (!done) journal.roll_back();
  return done;
}

// Deletes files and whole folders ending in ".old" at any depth, but does not enter folders named
// "data". Errors are ignored, so a file still in use stays for a later call.
void remove_old(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : sorted_entries(folder, ec)) {
    const fs::path& path = entry.path();
    if (entry.is_directory(ec)) {
      if (path.extension() == ".old") {
        fs::remove_all(path, ec);
      } else if (path.filename() != "data") {
        remove_old(path);
      }
    } else if (path.extension() == ".old") {
      fs::remove(path, ec);
    }
  }
}

// Climbs from the program to its bundle: "/Applications/X.app/Contents/MacOS/x" gives
// "/Applications/X.app". Any other layout gives nothing.
std::optional<fs::path> app_bundle(const fs::path& program) {
  const fs::path parent = program.parent_path();
  if (parent.filename() != "MacOS") return std::nullopt;
  fs::path bundle = parent.parent_path().parent_path();
  if (bundle.extension() != ".app") return std::nullopt;
  return bundle;
}

}  // namespace jvr_tools::update
