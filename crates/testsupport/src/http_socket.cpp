/*
 * Moves bytes over a non-blocking connection and writes response bodies onto it with framing,
 * pacing, cuts and stalls. Reads and writes try the system call first and turn to poll when it
 * would block; that poll also watches a stop descriptor, so a blocked call ends once the
 * descriptor signals. send_body works out offsets and timing, BodySource turns an offset into
 * bytes from memory, a file or a generated pattern, and Socket sends them. BodySource::open has to
 * succeed before size or send is used, since it sets the size and opens the file.
 */
#include "http_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "http_pattern.hpp"

namespace jvr_test::http_socket {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::uint64_t kLargestWrite = 64 * 1024 * 1024;
constexpr std::uint64_t kLargestPacedWrite = 256 * 1024;
constexpr auto kDrainTime = std::chrono::seconds(1);

// Lower-case hexadecimal without leading zeros. Digits come out lowest first and go in at the
// front: 300 gives c, then 2, then 1, so "12c". The do loop runs once even for 0, which gives "0".
std::string hex(std::uint64_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[n % 16]);
    n /= 16;
  } while (n != 0);
  return text;
}

}  // namespace

Socket::Wait Socket::wait(short events, std::optional<Clock::time_point> deadline) {
  pollfd fds[2] = {{fd_.get(), events, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    int timeout = -1;
    if (deadline) {
      // Rounded up, because 0.4 ms cut down to 0 would make poll return at once and sleep_until
      // spin. A deadline already past gives 0, a single look without waiting. An interrupted poll
      // comes back here, so a signal does not lengthen the wait.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    // No events: only the stop pipe is watched (a sleep).
    int ready = events == 0 ? ::poll(&fds[1], 1, timeout) : ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Wait::kStopped;
    }
    // Tested before readiness, so a stop wins even when the connection is ready as well.
    if (fds[1].revents != 0) return Wait::kStopped;
    if (ready == 0) return Wait::kTimeout;
    // Also reached when poll reports an error or hang-up on the connection; the caller's next recv
    // or send then meets the error itself.
    return Wait::kReady;
  }
}

bool Socket::read_more(std::string& in) {
  char buffer[kReadSize];
  for (;;) {
    ssize_t got = ::recv(fd_.get(), buffer, sizeof buffer, 0);
    if (got > 0) {
      in.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (wait(POLLIN, std::nullopt) != Wait::kReady) return false;
  }
}

bool Socket::send_all(std::string_view bytes, bool more) {
  // Without MSG_NOSIGNAL, writing to a peer that has left would raise SIGPIPE and could end the
  // whole process.
  int flags = MSG_NOSIGNAL | (more ? MSG_MORE : 0);
  while (!bytes.empty()) {
    ssize_t put = ::send(fd_.get(), bytes.data(), bytes.size(), flags);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (wait(POLLOUT, std::nullopt) != Wait::kReady) return false;
  }
  return true;
}

bool Socket::send_file(int file, std::uint64_t offset, std::uint64_t length) {
  auto position = static_cast<off_t>(offset);
  while (length > 0) {
    // sendfile advances position itself, so after a partial write only length has to be lowered.
    ssize_t put = ::sendfile(fd_.get(), file, &position,
                             static_cast<std::size_t>(std::min(length, kLargestWrite)));
    if (put > 0) {
      length -= static_cast<std::uint64_t>(put);
      continue;
    }
    if (put == 0) return false;  // the file is shorter than it was
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (wait(POLLOUT, std::nullopt) != Wait::kReady) return false;
  }
  return true;
}

bool Socket::sleep_until(Clock::time_point when) {
  // A time already past returns true without looking at the stop descriptor.
  while (Clock::now() < when) {
    if (wait(0, when) == Wait::kStopped) return false;
  }
  return true;
}

void Socket::close_gracefully() {
  ::shutdown(fd_.get(), SHUT_WR);
  // Set once before the loop, so the waits share one second between them instead of each getting a
  // new one.
  auto deadline = Clock::now() + kDrainTime;
  char buffer[kReadSize];
  for (;;) {
    ssize_t got = ::recv(fd_.get(), buffer, sizeof buffer, 0);
    if (got > 0) continue;
    if (got == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    if (wait(POLLIN, deadline) != Wait::kReady) break;
  }
  fd_.reset();
}

void Socket::hold() {
  char buffer[kReadSize];
  for (;;) {
    // Reading is how the peer's departure is noticed: recv then returns 0 or an error.
    ssize_t got = ::recv(fd_.get(), buffer, sizeof buffer, 0);
    if (got > 0) continue;
    if (got == 0) return;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return;
    if (wait(POLLIN, std::nullopt) != Wait::kReady) return;
  }
}

void Socket::reset() {
  // Linger switched on with a time of zero is what turns the close into a reset, so it has to be
  // set before the descriptor is closed.
  linger abort{1, 0};
  ::setsockopt(fd_.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  fd_.reset();
}

bool BodySource::open() {
  const auto* file = std::get_if<Body::File>(&body_.source());
  if (file == nullptr) {
    size_ = body_.size().value_or(0);
    return true;
  }
  file_.reset(::open(file->path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!file_ || ::fstat(file_.get(), &info) != 0) return false;
  auto whole = static_cast<std::uint64_t>(info.st_size);
  // For a file of 100 bytes, offset 30 and length 80 give a rest of 70 and a size of 70. An offset
  // past the end gives 0 instead of wrapping around.
  std::uint64_t rest = whole > body_.offset() ? whole - body_.offset() : 0;
  size_ = body_.length() ? std::min(*body_.length(), rest) : rest;
  return true;
}

bool BodySource::send(Socket& socket, std::uint64_t offset, std::uint64_t length) {
  // Callers count from the start of the body, the source from the start of the file, buffer or
  // pattern: with a body offset of 30, offset 5 is read at 35.
  std::uint64_t at = body_.offset() + offset;
  if (const auto* bytes = std::get_if<Body::Bytes>(&body_.source())) {
    return socket.send_all(std::string_view(*bytes->bytes).substr(at, length));
  }
  if (std::holds_alternative<Body::File>(body_.source())) {
    return socket.send_file(file_.get(), at, length);
  }
  // Sent straight from the shared table: a generated body never sits in memory whole.
  while (length > 0) {
    std::string_view part = http_pattern::window(at).substr(0, length);
    if (!socket.send_all(part)) return false;
    at += part.size();
    length -= part.size();
  }
  return true;
}

// The outer loop takes one chunk at a time (the whole body when not chunked), the inner one a
// single write. With size 100, chunks of 40 and a cut after 50, it sends a full chunk, then the
// size line "28" and 10 bytes, and returns kCut with that chunk unfinished.
BodyResult send_body(Socket& socket, BodySource& source, const Delivery& delivery) {
  const std::uint64_t size = source.size();
  const bool chunked = delivery.framing == Framing::kChunked;
  const std::uint64_t chunk = std::max<std::size_t>(1, delivery.chunk_size);
  // A cut or stall at or past the size has no effect, and the body completes.
  const bool cutting = delivery.cut_after && *delivery.cut_after < size;
  const bool stalling = delivery.stall_after && *delivery.stall_after < size;
  const std::uint64_t limit = cutting ? *delivery.cut_after : size;
  const std::uint64_t stall_at = stalling ? *delivery.stall_after : size;
  const std::uint64_t rate = delivery.bytes_per_second;
  // A twentieth of a second's worth per write, within bounds: a rate of 1000 gives 50 bytes, a
  // rate of 10 gives 1.
  const std::uint64_t paced_write = std::clamp<std::uint64_t>(rate / 20, 1, kLargestPacedWrite);
  const auto start = Clock::now();

  std::uint64_t pos = 0;
  auto cut_now = [&] { return cutting && pos >= limit; };
  // Once the stall point is reached, this blocks until the peer leaves or the server stops, which
  // counts as a failure. It is tested before the cut, so with both at one offset the stall wins.
  auto stalled = [&] {
    if (!stalling || pos < stall_at) return false;
    socket.hold();
    return true;
  };
  while (pos < size) {
    if (stalled()) return BodyResult::kFailed;
    if (cut_now()) return BodyResult::kCut;
    std::uint64_t chunk_end = chunked ? std::min(size, pos + chunk) : size;
    if (chunked && !socket.send_all(hex(chunk_end - pos) + "\r\n", true)) {
      return BodyResult::kFailed;
    }
    while (pos < chunk_end) {
      if (stalled()) return BodyResult::kFailed;
      if (cut_now()) return BodyResult::kCut;
      std::uint64_t end = std::min({chunk_end, limit, stall_at});
      if (rate > 0) {
        // Each byte leaves no earlier than its share of the rate allows.
        auto due =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        static_cast<double>(pos) / static_cast<double>(rate)));
        // Due times count from the start, not from the last write, so a late write is made up for:
        // at 1000 bytes per second, byte 500 is due after half a second whatever came before.
        if (!socket.sleep_until(due)) return BodyResult::kFailed;
        end = std::min(end, pos + paced_write);
      }
      if (!source.send(socket, pos, end - pos)) return BodyResult::kFailed;
      pos = end;
    }
    // A cut that falls on the end of a chunk leaves out the line end closing that chunk.
    if (cut_now()) return BodyResult::kCut;
    if (chunked && !socket.send_all("\r\n")) return BodyResult::kFailed;
  }
  if (chunked && !delivery.last_chunk) return BodyResult::kCut;
  if (chunked && !socket.send_all("0\r\n\r\n")) return BodyResult::kFailed;
  return BodyResult::kComplete;
}

}  // namespace jvr_test::http_socket
