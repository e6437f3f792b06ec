#pragma once

#include <filesystem>

namespace skerrydownloadmanager::store {

// Notes that the list file, as it is now on disk, parses (it was just written or read), so
// that the next save need not read it through again before copying it.
void remember_good(const std::filesystem::path& list);

}  // namespace skerrydownloadmanager::store
