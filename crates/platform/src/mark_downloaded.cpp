#include "jvr_platform/mark_downloaded.hpp"

#include <sys/xattr.h>

namespace jvr_platform {

IoResult<void> mark_downloaded(const std::filesystem::path& path, std::string_view address) {
  const std::string_view origin = address.substr(0, address.find_first_of("\r\n"));
  if (::setxattr(path.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

}  // namespace jvr_platform
