#include "jvr_platform/mark_downloaded.hpp"

#include <sys/xattr.h>

#include <cerrno>

namespace jvr_platform {
namespace {

// A text cut before its first line break, so it can never pass for more than one value.
std::string_view first_line(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

IoResult<void> mark_downloaded(const std::filesystem::path& path, std::string_view address,
                               std::optional<std::string_view> referrer) {
  const std::string_view origin = first_line(address);
  if (::setxattr(path.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  constexpr const char* kReferrer = "user.xdg.referrer.url";
  if (referrer && referrer->starts_with("http")) {
    const std::string_view page = first_line(*referrer);
    if (::setxattr(path.c_str(), kReferrer, page.data(), page.size(), 0) != 0) {
      return std::unexpected(IoError::last_os_error());
    }
  } else if (::removexattr(path.c_str(), kReferrer) != 0 && errno != ENODATA) {
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

}  // namespace jvr_platform
