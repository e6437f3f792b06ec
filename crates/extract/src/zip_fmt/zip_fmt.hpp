#pragma once
// ZIP archives, one file or numbered volumes joined, with PKWARE or AES passwords.

#include <filesystem>
#include <optional>
#include <string>

#include "jvr_extract/records.hpp"
#include "jvr_extract/safe.hpp"

namespace jvr_extract::zip_fmt {

Result<void> extract(const std::filesystem::path& archive, safe::Writer& writer,
                     const std::optional<std::string>& password);

}  // namespace jvr_extract::zip_fmt
