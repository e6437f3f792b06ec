#pragma once
// The files a replaced download leaves that go with it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::app {

// The row's resume state and part file, and its finished file when the row is complete and
// is not overwritten (an overwritten file goes only when the new download succeeds), minus
// every file another row names as its target, resume state or part file (letter case aside).
std::vector<std::filesystem::path> replaced_files(std::span<const model::Item> rows,
                                                  std::uint64_t id, bool overwrite);

}  // namespace skerrydownloadmanager::app
