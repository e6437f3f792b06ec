#include "jvr_platform/process.hpp"

#include <unistd.h>

#include <system_error>

namespace jvr_platform {

std::optional<std::filesystem::path> current_exe() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

bool elevated() {
  static const bool root = ::geteuid() == 0;
  return root;
}

}  // namespace jvr_platform
