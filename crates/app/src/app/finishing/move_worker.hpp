#pragma once
// Moving one finished file to its new path, run on a worker thread of its own.

#include <filesystem>
#include <optional>
#include <string>

namespace skerrydownloadmanager::app {

// Moves the file to the target; none when it is there, else the error's text. Nothing at the
// target is replaced unless `replace`; across file systems the file is copied to a temporary
// name beside the target first, so that a failed copy leaves neither a partial file nor a
// second copy behind.
std::optional<std::string> move_file(const std::filesystem::path& from,
                                     const std::filesystem::path& to, bool replace);

}  // namespace skerrydownloadmanager::app
