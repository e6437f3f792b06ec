#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_engine::naming {

// Fitting a name into a folder so that the whole path stays within path_limit() bytes with
// room to spare for the separator, the download's suffixes and the terminating NUL.

// The name clamped to the room the folder leaves (at most 230 bytes), or none when the folder
// leaves 19 bytes or less, or no cluster of the name fits.
std::optional<std::string> fit_name(const std::filesystem::path& folder, std::string_view name);

// fit_name, or the name unchanged when that gives none.
std::string fitted(const std::filesystem::path& folder, std::string_view name);

// The name with its stem cut to the room the folder leaves for jobs that add their own
// suffixes to the stem (at most 182 bytes), the extension kept whatever its length; none when
// the folder leaves less than 20 bytes.
std::optional<std::string> fit_stem(const std::filesystem::path& folder, std::string_view name);

// Whether the folder joined with the name fits the name and path limits with 67 bytes to
// spare.
bool stem_fits(const std::filesystem::path& folder, std::string_view name);

}  // namespace jvr_engine::naming
