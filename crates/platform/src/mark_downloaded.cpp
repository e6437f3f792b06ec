#include "jvr_platform/mark_downloaded.hpp"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace jvr_platform {
namespace {

// A text cut before its first line break, so it can never pass for more than one value.
std::string_view first_line(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

// The first line of an address without its user name, password and fragment: a file's
// attributes are readable by anyone who can read the file.
std::string shown_address(std::string_view text) {
  std::string_view line = first_line(text);
  line = line.substr(0, line.find('#'));
  const auto scheme_end = line.find("://");
  if (scheme_end == std::string_view::npos) return std::string(line);
  const std::size_t host_start = scheme_end + 3;
  const std::size_t host_end = std::min(line.find_first_of("/?", host_start), line.size());
  const auto at = line.substr(host_start, host_end - host_start).rfind('@');
  if (at == std::string_view::npos) return std::string(line);
  return std::string(line.substr(0, host_start)) + std::string(line.substr(host_start + at + 1));
}

}  // namespace

IoResult<void> mark_downloaded(const std::filesystem::path& path, std::string_view address,
                               std::optional<std::string_view> referrer) {
  const std::string origin = shown_address(address);
  if (::setxattr(path.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  constexpr const char* kReferrer = "user.xdg.referrer.url";
  if (referrer && referrer->starts_with("http")) {
    const std::string page = shown_address(*referrer);
    if (::setxattr(path.c_str(), kReferrer, page.data(), page.size(), 0) != 0) {
      return std::unexpected(IoError::last_os_error());
    }
  } else if (::removexattr(path.c_str(), kReferrer) != 0 && errno != ENODATA) {
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

}  // namespace jvr_platform
