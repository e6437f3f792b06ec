#pragma once

#include <expected>
#include <string>
#include <system_error>

namespace kiln_os {

// An I/O failure: the system's error code (its kind) and the sentence shown for it.
struct IoError {
  std::error_code code;
  std::string message;

  // The error of the calling thread's errno, with the system's own text as message.
  static IoError last_os_error();
  static IoError from_errno(int err);
  static IoError with(std::error_code code, std::string message);

  bool is(std::errc kind) const { return code == kind; }
  int os_code() const { return code.category() == std::system_category() ? code.value() : 0; }
  bool operator==(const IoError&) const = default;
};

// The system's text for an error number, with the number after it as Rust's io::Error shows it
// ("No such file or directory (os error 2)"), so every message of the system reads alike.
std::string os_error_text(int err);

template <class T>
using IoResult = std::expected<T, IoError>;

}  // namespace kiln_os
