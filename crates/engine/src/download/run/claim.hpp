#pragma once
// Claiming a destination name for a new download: a free name, reserved in this process, with
// its part file created new.

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "jvr_engine/disk/file.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/naming/destination.hpp"

namespace jvr_engine::download {

struct Claimed {
  std::filesystem::path path;
  naming::Reservation reservation;
  std::unique_ptr<disk::File> part;  // open for reading and writing
};

// Tries the next free name while a candidate is reserved elsewhere or its part file exists
// (at most 100 such failures); any other failure to create the part file ends the claim.
std::expected<Claimed, Error> claim_free(const disk::FileOpener& files,
                                         const std::filesystem::path& folder,
                                         std::string_view name);

}  // namespace jvr_engine::download
