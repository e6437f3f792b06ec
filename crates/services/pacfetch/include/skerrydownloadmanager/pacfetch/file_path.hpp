#pragma once

#include <filesystem>
#include <optional>

#include "jvr_engine/url/url.hpp"

namespace skerrydownloadmanager::pacfetch {

// The file a file address names: without a host (or with "localhost") the decoded segments
// from the root, with another host that host's network share ("//host/share/…"). None for
// other schemes, segments that are not UTF-8 or would name another folder once decoded.
std::optional<std::filesystem::path> file_path(const jvr_engine::url::Url& address);

}  // namespace skerrydownloadmanager::pacfetch
