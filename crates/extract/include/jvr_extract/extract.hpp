#pragma once
// The one entry point of archive extraction, and the format recognition it starts with.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_extract/records.hpp"

namespace jvr_extract {

// Extracts one archive into policy.target through a hidden staging folder; blocking.
Result<Report> extract(const std::filesystem::path& archive, const Policy& policy);

// An extraction into a folder whose process ended before the extraction's result was kept.
struct CutOff {
  std::filesystem::path archive;
  // What was placed, when the process ended after placing; none: cut off before.
  std::optional<Report> placed;
  std::filesystem::path record;  // a placed run's record, to remove once its result is kept
};

// The extractions into folder whose process ended before they did: the staging folder of each
// is removed, and its archive returned where one was recorded, with what was placed.
std::vector<CutOff> cut_off_runs(const std::filesystem::path& folder);

// The format from the archive's first bytes; its name decides only between a TAR inside
// gzip or xz and a lone compressed file.
Result<Kind> detect(const std::filesystem::path& archive);
std::optional<Kind> from_head(std::span<const std::byte> head, std::string_view lower_name);

// The name a folder made for the archive gets, before cleaning: the name less its volume
// suffix or its archive extension.
std::string base_name(const std::filesystem::path& archive);

// The first of the names that is a runnable file in the absolute folders of a PATH value,
// folder by folder.
std::optional<std::filesystem::path> find_program(std::string_view path_variable,
                                                  std::span<const std::string_view> names);

namespace external {
// The 7-Zip console program: 7zz, 7z or 7za.
std::optional<std::filesystem::path> find_7zip(std::string_view path_variable);
}  // namespace external

namespace mossbrook {
std::optional<std::filesystem::path> find_mossbrook(std::string_view path_variable);
}  // namespace mossbrook

}  // namespace jvr_extract
