#pragma once
// The system's name for reports, and ending a process, as the rest of the program asks for them.

#include <cstdint>
#include <string>

#include "jvr_platform/system_info.hpp"

namespace skerrydownloadmanager::win32 {

inline std::string windows_version() {
  return jvr_platform::os_version();
}
// The frame code's branch for the newer system look never applies here.
inline bool windows_11() {
  return false;
}
inline void end_process(std::uint32_t pid) {
  jvr_platform::end_process(pid);
}

}  // namespace skerrydownloadmanager::win32
