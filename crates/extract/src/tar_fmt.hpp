#pragma once
// TAR archives (GNU and PAX), also inside gzip or xz.

#include <filesystem>

#include "jvr_extract/records.hpp"
#include "jvr_extract/safe.hpp"

namespace jvr_extract::tar_fmt {

Result<void> extract(const std::filesystem::path& archive, Kind kind, safe::Writer& writer);

}  // namespace jvr_extract::tar_fmt
