#pragma once
// The symbol store: per program version, Breakpad text symbol files in the standard store
// layout (debug-file folder, debug-identifier folder, the ".sym" file).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_crash::symbols {

// The data folder's "symbols/<version>".
std::filesystem::path store(const std::filesystem::path& data, std::string_view version);
// A ".sym" file lies in `folder` or, while `depth` allows, in the folders below it.
bool any_sym(const std::filesystem::path& folder, unsigned depth);
// The version's store holds a symbol file, down to the store layout's depth.
bool have(const std::filesystem::path& data, std::string_view version);

using Progress = std::function<void(std::uint64_t done, std::optional<std::uint64_t> total)>;
// Fetches a version's symbols into its store; this build publishes none.
std::expected<void, std::string> fetch(const std::filesystem::path& store, std::string_view version,
                                       const Progress& progress);

}  // namespace jvr_crash::symbols
