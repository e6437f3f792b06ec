#pragma once
// The part file every connection of a run writes at its own offsets.

#include <memory>

#include "jvr_platform/unique_fd.hpp"

namespace jvr_engine::download {

// Shared by the run and its writers; finishing takes it back as the only holder.
using PartFile = std::shared_ptr<jvr_platform::UniqueFd>;

}  // namespace jvr_engine::download
