#pragma once
// Moving one finished file to its new path, run on a worker thread of its own.

#include <expected>
#include <filesystem>
#include <string>

#include "jvr_platform/copy_keeping.hpp"

namespace skerrydownloadmanager::app {

// What the target's file system could not keep of the file, or the error's text.
using MoveOutcome = std::expected<jvr_platform::Unkept, std::string>;

// Moves the file to the target. Nothing at the target is replaced unless `replace`; across
// file systems the file is copied, with its extended attributes, times and mode, to a
// temporary name beside the target first, so that a failed copy leaves neither a partial file
// nor a second copy behind.
MoveOutcome move_file(const std::filesystem::path& from, const std::filesystem::path& to,
                      bool replace);

}  // namespace skerrydownloadmanager::app
