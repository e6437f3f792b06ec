#pragma once

#include <optional>

#include "jvr_toolkit/host.hpp"

namespace skerrydownloadmanager::win32 {

// The work area (the screen less its panels) of the monitor nearest to the point, in
// physical pixels; none when the system gives no monitor information.
inline std::optional<tk::PixelRect> work_area(int x, int y) {
  return tk::work_area(x, y);
}

}  // namespace skerrydownloadmanager::win32
