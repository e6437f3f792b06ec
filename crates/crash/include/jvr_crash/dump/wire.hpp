#pragma once
// The frames on the monitor's socket: a 32-bit kind, the body's 32-bit length (both
// little-endian), then the body. Kinds 0 to 3 are the dump server's own; note kind k of the
// program travels as k + 4.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace jvr_crash::dump {

inline constexpr std::uint32_t kDumpRequest = 0;  // the crash hook's context
inline constexpr std::uint32_t kDumpAnswer = 1;   // empty: the dump is written
inline constexpr std::uint32_t kPing = 2;
inline constexpr std::uint32_t kPong = 3;
inline constexpr std::uint32_t kFirstNote = 4;
// Far above any note; a longer frame means the peer is not the program.
inline constexpr std::uint32_t kLongestBody = 1 << 20;

struct Frame {
  std::uint32_t kind = 0;
  std::string body;
};

// The header and the body in one send, so that frames of two threads never interleave.
bool send_frame(int fd, std::uint32_t kind, std::string_view body);
// One frame; the error says why none came ("the connection closed" at its end).
std::expected<Frame, std::string> read_frame(int fd);

}  // namespace jvr_crash::dump
