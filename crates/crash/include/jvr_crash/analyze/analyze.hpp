#pragma once
// One minidump turned into an `Analysis`: every thread unwound and named from the symbol
// files in `symbol_folders`. The error is the underlying failure's own text.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "jvr_crash/analyze/analysis.hpp"

namespace jvr_crash::analyze {

std::expected<Analysis, std::string> analyze(
    const std::filesystem::path& dump, const std::vector<std::filesystem::path>& symbol_folders);

}  // namespace jvr_crash::analyze
