#pragma once
// The freedesktop.org trash of the user's home: a deleted file can still be brought back.

#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

namespace skerrydownloadmanager::trash {

// The home trash folder: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; none without either.
std::optional<std::filesystem::path> home_trash();

// Moves the file into the trash with its .trashinfo record; the file's place is then free.
std::expected<std::filesystem::path, std::error_code> move_to_trash(
    const std::filesystem::path& file, const std::filesystem::path& trash);

// Trashes the file where the home trash takes it, else deletes it. A missing file is no error.
std::error_code discard_file(const std::filesystem::path& file);

}  // namespace skerrydownloadmanager::trash
