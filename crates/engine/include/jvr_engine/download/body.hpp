#pragma once
// A download body read piece by piece: an HTTP answer's, or one that first gives bytes already
// read (a look at its start) and then continues with the body they came from.
// Include only in asynchronous code: this header brings Asio with it.

#include <algorithm>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/http/client.hpp"

namespace jvr_engine::download {

// A piece of a body. Copies share the bytes.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::vector<std::uint8_t> bytes)
      : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

  std::span<const std::uint8_t> span() const {
    return bytes_ ? std::span<const std::uint8_t>(*bytes_) : std::span<const std::uint8_t>();
  }
  const std::uint8_t* data() const { return span().data(); }
  std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
  bool empty() const { return size() == 0; }

  bool operator==(const Bytes& other) const { return std::ranges::equal(span(), other.span()); }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

class Body {
 public:
  // An HTTP answer's body.
  struct Http {
    http::Response response;
  };
  // The piece first, then the rest; no rest: the body ends after the piece.
  struct Kept {
    Bytes piece;
    std::unique_ptr<Body> rest;
  };

  explicit Body(http::Response response) : value_(Http{std::move(response)}) {}
  Body(Bytes piece, std::unique_ptr<Body> rest) : value_(Kept{std::move(piece), std::move(rest)}) {}

  // The next non-empty piece, none at the end, or the failure.
  asio::awaitable<std::expected<std::optional<Bytes>, Error>> chunk();

 private:
  std::variant<Http, Kept> value_;
};

}  // namespace jvr_engine::download
