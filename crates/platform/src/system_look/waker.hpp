#pragma once
// An eventfd that ends a poll from another thread and stays raised.

#include <poll.h>

#include <chrono>
#include <vector>

#include "jvr_platform/unique_fd.hpp"

namespace jvr_platform::look {

class Waker {
 public:
  Waker();
  void raise();
  bool raised() const;
  // Polls `fd` (when not negative) and the waker for at most `ceiling`; true when `fd` is
  // readable.
  bool poll_with(int fd, short events, std::chrono::milliseconds ceiling) const;

 private:
  UniqueFd fd_;
};

}  // namespace jvr_platform::look
