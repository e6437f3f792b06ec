#include "waker.hpp"

#include <sys/eventfd.h>

#include <cstdint>
#include <thread>

namespace jvr_platform::look {

Waker::Waker() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Waker::raise() {
  if (!fd_) return;
  const std::uint64_t one = 1;
  // A full counter is still raised; nothing to do about a failed write.
  [[maybe_unused]] const auto n = ::write(fd_.get(), &one, sizeof one);
}

bool Waker::raised() const {
  if (!fd_) return false;
  pollfd p{fd_.get(), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

bool Waker::poll_with(int fd, short events, std::chrono::milliseconds ceiling) const {
  std::vector<pollfd> fds;
  if (fd_) fds.push_back({fd_.get(), POLLIN, 0});
  if (fd >= 0) fds.push_back({fd, events, 0});
  if (fds.empty()) {
    std::this_thread::sleep_for(ceiling);
    return false;
  }
  const int n = ::poll(fds.data(), fds.size(), static_cast<int>(ceiling.count()));
  if (n <= 0 || fd < 0) return false;
  return (fds.back().revents & (events | POLLERR | POLLHUP)) != 0;
}

}  // namespace jvr_platform::look
