#pragma once
// A lone gzip or xz file, decoded into one file named after it.

#include <filesystem>
#include <string>
#include <string_view>

#include "jvr_extract/records.hpp"
#include "jvr_extract/safe.hpp"

namespace jvr_extract::single {

// The archive's name less ".gz" or ".xz", or followed by ".out" when that leaves nothing.
std::string output_name(std::string_view archive_name);

Result<void> extract(const std::filesystem::path& archive, Kind kind, safe::Writer& writer);

}  // namespace jvr_extract::single
