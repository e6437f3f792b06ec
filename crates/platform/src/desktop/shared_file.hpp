#pragma once
// The desktop's files that every program shares: the MIME tables, the types' descriptions,
// the applications' entries, the icons.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "kiln_os/regular_file.hpp"

namespace jvr_platform::desktop {

// The largest such file: the MIME tables of a desktop hold some tens of kilobytes, an entry
// or a type's description a few, an icon under a hundred.
inline constexpr std::size_t kSharedFileBytes = kiln_os::bound::kRecord;

// The file's bytes when it is a regular file of at most `limit` bytes, opened without waiting:
// a FIFO, a device, a folder or a larger file in its place is passed over, and told once with
// the program's other refusals. None, untold, when nothing is there.
std::optional<std::string> read_shared(const std::filesystem::path& path,
                                       std::size_t limit = kSharedFileBytes);

}  // namespace jvr_platform::desktop
