#include "kiln_os/io_error.hpp"

#include <cerrno>
#include <cstring>

namespace kiln_os {

std::string os_error_text(int err) {
  char buffer[256];
  // GNU strerror_r may return a static string rather than fill the buffer.
  const char* text = strerror_r(err, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

IoError IoError::from_errno(int err) {
  return IoError{std::error_code(err, std::system_category()), os_error_text(err)};
}

IoError IoError::last_os_error() {
  return from_errno(errno);
}

IoError IoError::with(std::error_code code, std::string message) {
  return IoError{code, std::move(message)};
}

}  // namespace kiln_os
