#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_platform/unique_fd.hpp"
#include "jvr_test/http_server.hpp"

// Moving bytes over one accepted connection: reads, writes, pacing, the body's framing.
namespace jvr_test::http_socket {

// A non-blocking connection whose every wait also watches the server's stop pipe, so that
// stopping the server ends all of them at once.
class Socket {
 public:
  Socket(jvr_platform::UniqueFd fd, int stop) : fd_(std::move(fd)), stop_(stop) {}

  // Appends what arrives next; false at the end of input, on an error or on stop.
  bool read_more(std::string& in);
  // more: further bytes follow at once, so the kernel may hold these back to join them.
  bool send_all(std::string_view bytes, bool more = false);
  bool send_file(int file, std::uint64_t offset, std::uint64_t length);
  // False when the server stops first.
  bool sleep_until(std::chrono::steady_clock::time_point when);
  // Ends the output and reads what the peer still sends for a while, so that closing does not
  // reset the connection under data the peer has yet to read.
  void close_gracefully();
  // Closes at once with a reset, dropping whatever the peer has not read yet.
  void reset();
  // Reads and drops what the peer sends until it leaves (or the server stops).
  void hold();

 private:
  enum class Wait : std::uint8_t { kReady, kTimeout, kStopped };
  Wait wait(short events, std::optional<std::chrono::steady_clock::time_point> deadline);

  jvr_platform::UniqueFd fd_;
  int stop_;
};

// The bytes of one response body, its file opened for the time of sending.
class BodySource {
 public:
  explicit BodySource(const Body& body) : body_(body) {}

  bool open();
  std::uint64_t size() const { return size_; }
  // Bytes [offset, offset + length) of the body.
  bool send(Socket& socket, std::uint64_t offset, std::uint64_t length);

 private:
  const Body& body_;
  jvr_platform::UniqueFd file_;
  std::uint64_t size_ = 0;
};

enum class BodyResult : std::uint8_t { kComplete, kCut, kFailed };

// The whole body, framed, paced and cut as the delivery asks.
BodyResult send_body(Socket& socket, BodySource& source, const Delivery& delivery);

}  // namespace jvr_test::http_socket
