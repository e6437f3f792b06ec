#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "jvr_ipc/api.hpp"

namespace jvr_mcp {

// The five status names, in their order.
inline constexpr const char* kStatusNames[] = {"Queued", "Downloading", "Stopped", "Complete",
                                               "Error"};

struct Filtered {
  std::vector<jvr_ipc::api::DownloadInfo> downloads;  // the kept ones, after the cut
  std::size_t matching = 0;                           // how many matched, before the cut
};

// Keeps the downloads of exactly that status (when given) whose file or address holds the
// search text (when given, already lower case), highest id first, at most `limit` of them.
Filtered filter_list(std::vector<jvr_ipc::api::DownloadInfo> downloads,
                     const std::optional<std::string>& status,
                     const std::optional<std::string>& search, std::size_t limit);

}  // namespace jvr_mcp
