#pragma once
// The mark of the web: where a downloaded file came from, for the desktop and its file managers.

#include <filesystem>
#include <optional>
#include <string_view>

#include "jvr_platform/io_error.hpp"

namespace jvr_platform {

// Writes the address, cut at its first line break and without a user name, password or
// fragment, as the file's "user.xdg.origin.url" extended attribute, and a referrer that begins
// with "http" (cut the same way) as "user.xdg.referrer.url". A mark replaces the file's earlier
// one whole: without such a referrer, an older one goes. Callers pass over a failure: a file
// system without user attributes keeps no mark.
IoResult<void> mark_downloaded(const std::filesystem::path& path, std::string_view address,
                               std::optional<std::string_view> referrer = std::nullopt);

}  // namespace jvr_platform
