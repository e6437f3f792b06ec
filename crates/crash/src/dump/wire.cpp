/*
 * Carries length-prefixed frames over a stream socket: a little-endian kind, a little-endian body
 * size, then the body. Sender and reader both loop, since a stream may pass on fewer bytes than
 * asked.
 */
#include "jvr_crash/dump/wire.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "kiln_os/io_error.hpp"

namespace jvr_crash::dump {
namespace {

// The lowest byte goes first: 0x0102 becomes 02 01 00 00.
void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t le32(const char* in) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= std::uint32_t{static_cast<unsigned char>(in[i])} << (8 * i);
  return v;
}

std::expected<void, std::string> read_exact(int fd, char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(kiln_os::os_error_text(errno));
    // An end of stream inside a frame is an error too, so a caller never gets half a frame.
    if (n == 0) return std::unexpected(std::string("the connection closed"));
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

bool send_frame(int fd, std::uint32_t kind, std::string_view body) {
  std::string frame;
  frame.reserve(8 + body.size());
  put_le32(frame, kind);
  put_le32(frame, static_cast<std::uint32_t>(body.size()));
  frame.append(body);
  std::string_view rest = frame;
  while (!rest.empty()) {
    // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that could end the
    // process.
    const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::expected<Frame, std::string> read_frame(int fd) {
  char header[8];
  if (auto read = read_exact(fd, header, sizeof header); !read)
    return std::unexpected(read.error());
  Frame frame;
  frame.kind = le32(header);
  const std::uint32_t size = le32(header + 4);
  // The size comes from the other side, so it is checked before it decides an allocation.
  if (size > kLongestBody) return std::unexpected("a frame of " + std::to_string(size) + " bytes");
  frame.body.resize(size);
  if (auto read = read_exact(fd, frame.body.data(), size); !read)
    return std::unexpected(read.error());
  return frame;
}

}  // namespace jvr_crash::dump
