#pragma once
// The freedesktop.org trash: a deleted file can still be brought back. The home trash takes
// the files of the home's file system; a file elsewhere goes to the trash at the top of its
// own file system.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

namespace skerrydownloadmanager::trash {

// The home trash folder: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; none without either.
std::optional<std::filesystem::path> home_trash();

// Moves the file into the trash with its .trashinfo record; the file's place is then free. A
// `top` folder is the top of a file system whose own trash this is: the record then names the
// file relative to it, as such trashes do.
std::expected<std::filesystem::path, std::error_code> move_to_trash(
    const std::filesystem::path& file, const std::filesystem::path& trash,
    const std::optional<std::filesystem::path>& top = std::nullopt);

// How a file went.
enum class Gone : std::uint8_t { Missing, Trashed, Deleted };

// The trashes of one run of many files: which trash takes the files of each file system is
// found once, not again for every file. A file is moved by a rename only, never copied, so that
// a program ended part-way leaves each file either in its place or whole in a trash.
class Bins {
 public:
  // Moves the file into the home trash, or, on another file system, into that file system's
  // own: $top/.Trash/$uid when $top/.Trash is a folder of its own with the sticky bit, else
  // $top/.Trash-$uid, made when missing. The path in the trash, or why no trash took it.
  std::expected<std::filesystem::path, std::error_code> put(const std::filesystem::path& file);
  // Trashes the file where a trash takes it, else deletes it: how it went, or the error of the
  // deletion. A missing file is no error.
  std::expected<Gone, std::error_code> discard(const std::filesystem::path& file);

 private:
  struct Top {
    std::filesystem::path top;
    std::optional<std::filesystem::path> shared;  // $top/.Trash/$uid, when usable
    // $top/.Trash-$uid, when usable; looked up only when the shared trash takes no file.
    std::optional<std::optional<std::filesystem::path>> own;
  };
  Top* top_for(const std::filesystem::path& full, dev_t device);

  bool home_looked_up_ = false;
  std::optional<std::filesystem::path> home_;
  std::optional<dev_t> home_device_;  // the file system the home trash lies on
  std::map<dev_t, std::optional<Top>> tops_;
};

// One file of its own run of `Bins::put`.
std::expected<std::filesystem::path, std::error_code> to_a_trash(const std::filesystem::path& file);

// Trashes the file where a trash takes it, else deletes it: how it went, or the error of the
// deletion. A missing file is no error.
std::expected<Gone, std::error_code> discard(const std::filesystem::path& file);
// The same, with only the deletion's error.
std::error_code discard_file(const std::filesystem::path& file);

}  // namespace skerrydownloadmanager::trash
