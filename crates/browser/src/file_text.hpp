#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace jvr_browser::detail {

// The whole file as UTF-8 text; none when it is no regular file of at most 1 MiB or is not
// valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace jvr_browser::detail
