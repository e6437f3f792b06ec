#pragma once
// Bounded reads of a body by the request code: a look at its first bytes that leaves the body
// whole, the extension those bytes show, and the reading of a short page. Include only in
// asynchronous code (Asio).

#include <asio/awaitable.hpp>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/http/client.hpp"

namespace jvr_engine::download {

struct Peeked {
  // At least the limit unless the body ended first: whole pieces are taken.
  Bytes look;
  // Gives the look again first, then the rest of the body.
  Body body;
};

// Reads whole pieces until the limit is reached or the body ends. An error ends the body.
asio::awaitable<std::expected<Peeked, Error>> peek(Body body, std::size_t limit);

struct Sniffed {
  // What naming::sniff finds in the first bytes.
  std::optional<std::string> extension;
  // The body whole again.
  Body body;
};

// Peeks at the body's first 64 bytes (whole pieces: maybe more) for the extension they show; a
// failure of the peek is passed on.
asio::awaitable<std::expected<Sniffed, Error>> sniff_front(Body body);

// The body's first bytes, whole pieces up to the one that reaches the limit; the rest is dropped
// unread.
asio::awaitable<std::expected<std::string, Error>> read_up_to(http::Response answer,
                                                              std::size_t limit);
// As read_up_to, from any body.
asio::awaitable<std::expected<std::string, Error>> read_up_to(Body body, std::size_t limit);
// As read_up_to, the rest left in `answer` (which must outlive the read).
asio::awaitable<std::expected<std::string, Error>> read_front(http::Response& answer,
                                                              std::size_t limit);

}  // namespace jvr_engine::download
