#pragma once
// The lock a run holds on its part file for its whole life, and part files no run owns.

#include <filesystem>

namespace jvr_engine::naming {

// Takes the run's lock on an open part file without waiting; false when another run (in this
// process or another) holds it.
bool lock_part(int fd);

// A part file that no state file names and no run holds: what a run killed before it saved its
// state leaves behind. Free to be replaced by a new download of the same name.
bool orphan_part(const std::filesystem::path& destination);

}  // namespace jvr_engine::naming
