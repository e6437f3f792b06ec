#pragma once
// The outside programs an extraction runs, looked up afresh on every call, and the test build's
// stand-ins for them and for the home trash.

#include <filesystem>
#include <optional>
#include <string>

namespace skerrydownloadmanager::extractq {

// The outside programs, looked up afresh on every call.
std::optional<std::filesystem::path> seven_zip();
std::optional<std::filesystem::path> mossbrook();

// The trash folder a test build's environment names in place of the home trash; none on screen
// and in a build without the hooks.
std::optional<std::string> trash_hook();

}  // namespace skerrydownloadmanager::extractq
