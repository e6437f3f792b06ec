#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::deferred_rename {

// Numbered names run from 1 to this; past it a search gives up.
inline constexpr std::uint32_t kLastNumber = 9999;

// The name fitted to the folder, or unchanged when fitting gives nothing; without trailing dots
// and blanks.
std::string fit_to_folder(const std::filesystem::path& folder, std::string_view name);

// "stem (n)ext" fitted to the folder: the stem is cut so that the number and the extension
// always stay. None when the folder leaves no room for them.
std::optional<std::string> numbered_fitted(const std::filesystem::path& folder,
                                           std::string_view stem, std::uint32_t n,
                                           std::string_view ext);

// Stem and extension for numbering: a folder is numbered on its whole name.
struct NumberingParts {
  std::string stem;
  std::string ext;
};
NumberingParts numbering_parts(std::string_view name, bool folder);

}  // namespace skerrydownloadmanager::deferred_rename
