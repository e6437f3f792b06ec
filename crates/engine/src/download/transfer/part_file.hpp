#pragma once
// The part file every connection of a run writes at its own offsets.

#include <memory>

#include "jvr_engine/disk/file.hpp"

namespace jvr_engine::download {

// Shared by the run and its writers; finishing takes it back as the only holder.
using PartFile = std::shared_ptr<disk::File>;

}  // namespace jvr_engine::download
