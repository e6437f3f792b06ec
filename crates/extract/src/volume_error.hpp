#pragma once
// A numbered set that cannot be opened, as the extraction's error.

#include <variant>

#include "jvr_extract/records.hpp"
#include "jvr_extract/volumes.hpp"

namespace jvr_extract {

inline Error volume_open_error(const volumes::MultiFile::OpenError& failed) {
  if (const auto* missing = std::get_if<volumes::Missing>(&failed)) {
    return Error::VolumeMissing{missing->number};
  }
  return Error::Io{std::get<kiln_os::IoError>(failed)};
}

}  // namespace jvr_extract
