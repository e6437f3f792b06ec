#pragma once

#include <filesystem>
#include <string>

namespace skerrydownloadmanager::store {

// Refuses every later save of this list file for the run, giving `reason`.
void block(const std::filesystem::path& list, std::string reason);

}  // namespace skerrydownloadmanager::store
