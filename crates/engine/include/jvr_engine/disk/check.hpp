#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "jvr_engine/disk/room.hpp"
#include "jvr_engine/disk/volume.hpp"

namespace jvr_engine::disk {

// Kept free beyond the file so the system and other programs do not run out of room.
inline constexpr std::uint64_t kSpaceReserve = 134'217'728;
// FAT-family file systems cannot hold a file of this size or more.
inline constexpr std::uint64_t kFatLimit = 4'294'967'296;

// Whether a file of `size` bytes fits the volume: TooBigForDrive for 4 GiB or more on a FAT-family
// file system, NoSpace when it would leave less than the reserve free.
std::expected<void, NoRoom> check(const Volume& volume, std::uint64_t size);

// Why a download's folder cannot be used: the first part of its path that exists and is not a
// folder, else the folder itself, out of reach.
DestinationUnavailable unavailable_folder(const std::filesystem::path& folder);

}  // namespace jvr_engine::disk
