#pragma once
// Which folders a command from outside may save into.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace skerrydownloadmanager::app {

// The folder, resolved, when it is absolute, has no ".." step and lies at or inside one of
// the roots (links resolved on both sides); none otherwise.
std::optional<std::filesystem::path> allowed_folder(std::string_view dir,
                                                    std::span<const std::filesystem::path> roots);

}  // namespace skerrydownloadmanager::app
