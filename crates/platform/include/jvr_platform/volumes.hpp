#pragma once
// What the system says about the volume that holds a folder: its free space and the type of its
// file system.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "jvr_platform/io_error.hpp"

namespace jvr_platform {

// Bytes free to the calling user on the volume that holds the folder (blocks kept for the
// superuser do not count).
IoResult<std::uint64_t> free_bytes(const std::filesystem::path& folder);

// The file-system type of the volume that holds the folder as the mount table names it ("ext4",
// "vfat", "exfat"); empty when it cannot be read.
std::string file_system_name(const std::filesystem::path& folder);

// The file-system type in a mount table (the text of /proc/self/mountinfo) of the mount whose
// mount point is the longest that holds `real`, an absolute path free of links and dot names;
// empty when no mount holds it. Of mounts stacked on one point the last listed wins.
std::string mount_type(std::string_view mountinfo, const std::filesystem::path& real);

}  // namespace jvr_platform
