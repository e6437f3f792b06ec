#pragma once
// Native-messaging frames (a 4-byte little-endian length, then UTF-8 JSON) and the host loop.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "skerrydownloadmanager_nmhost/host.hpp"

namespace skerrydownloadmanager_nmhost {

inline constexpr std::uint32_t kMaxFrame = 1048576;

// The input ended at a frame boundary (or inside a length).
struct InputEnd {};
// A frame over the limit, already drained.
struct TooLarge {
  std::uint32_t length;
};
using Frame = std::variant<InputEnd, TooLarge, std::string>;

// Reads one frame; an error ends the loop.
std::expected<Frame, std::string> read_frame(int fd);
// Writes the length and the bytes.
std::expected<void, std::string> write_message(int fd, std::string_view text);

// Answers every frame of the input with one reply frame, in order, until the input ends.
std::expected<void, std::string> serve(int in, int out, const Host& host);
// The same on standard input and output with the real host.
std::expected<void, std::string> serve();

}  // namespace skerrydownloadmanager_nmhost
