#pragma once
// The mark of the web: where a downloaded file came from, for the desktop and its file managers.

#include <filesystem>
#include <string_view>

#include "jvr_platform/io_error.hpp"

namespace jvr_platform {

// Writes the address, cut at its first line break, as the file's "user.xdg.origin.url"
// extended attribute.
IoResult<void> mark_downloaded(const std::filesystem::path& path, std::string_view address);

}  // namespace jvr_platform
