#pragma once
// The one reader of a download's data, whatever produced it: an HTTP answer, an FTP data
// transfer, an answer of the browser-like requester, or an answer whose first bytes were
// already read and are given again first.
// Include only in asynchronous code: this header brings Asio with it.

#include <algorithm>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "jvr_engine/http/client.hpp"

namespace jvr_engine::download {

// Bytes read ahead of a body. Copies share the bytes.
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

// A piece of a body: valid until the body's next call (chunk, done) or its end.
using Piece = std::span<const std::uint8_t>;

class Body {
 public:
  struct Http {
    http::Response response;
    std::uint64_t read = 0;  // bytes handed out so far
  };
  struct Ftp {
    ftp::Transfer transfer;
    std::vector<std::uint8_t> last;  // the piece handed out last
  };
  // The browser-like requester's answer: a stated length and no data of its own.
  struct BrowserAnswer {
    std::optional<std::uint64_t> len;
  };
  // `head` first (dropped once given), then `rest`; no rest: the body ends after the head.
  struct Peeked {
    Bytes head;
    std::unique_ptr<Body> rest;
    Bytes given;  // keeps the head alive while its piece is read
  };
  using Variant = std::variant<Http, Ftp, BrowserAnswer, Peeked>;

  explicit Body(http::Response response) : value_(Http{std::move(response)}) {}
  // The rest of an answer whose first `read` bytes were taken out of it already.
  Body(http::Response response, std::uint64_t read) : value_(Http{std::move(response), read}) {}
  explicit Body(ftp::Transfer transfer) : value_(Ftp{std::move(transfer), {}}) {}
  explicit Body(BrowserAnswer answer) : value_(answer) {}
  Body(Bytes head, std::unique_ptr<Body> rest)
      : value_(Peeked{std::move(head), std::move(rest), {}}) {}

  // The next non-empty piece, none at the end, or the failure. A body without a stated length
  // that breaks off (a chunked answer without its last chunk, a reset) fails; it never ends.
  asio::awaitable<std::expected<std::optional<Piece>, Error>> chunk();
  // As chunk, but an empty piece when an HTTP body brought nothing by `by`, so that its reader
  // can judge a connection that stalls; other bodies wait as chunk does.
  asio::awaitable<std::expected<std::optional<Piece>, Error>> chunk(
      std::chrono::steady_clock::time_point by);
  // As chunk(by), an HTTP body's bytes going straight to `sink` (see http::Response::chunk).
  asio::awaitable<std::expected<std::optional<Piece>, Error>> chunk(
      std::chrono::steady_clock::time_point by, std::shared_ptr<http::BodySink> sink);
  // What an HTTP body already put into `sink`, which its chunk was given, past what was handed
  // out: handed out now, without a wait; empty when nothing more lies there (or the body is not
  // an HTTP answer). A body that fills a sink puts every later byte there, so these come next.
  Piece landed(http::BodySink& sink);
  // How many bytes chunk will still deliver, when that is known exactly.
  std::optional<std::uint64_t> len() const;
  // Whether every byte chunk will still deliver has come in already.
  asio::awaitable<bool> arrived() const;
  // Closes the body so that its connection can be used again; `finished`: chunk already
  // reported the end.
  asio::awaitable<void> done(bool finished);

  const Variant& value() const { return value_; }

 private:
  asio::awaitable<std::expected<std::optional<Piece>, Error>> read(
      std::optional<std::chrono::steady_clock::time_point> by,
      std::shared_ptr<http::BodySink> sink);

  Variant value_;
};

}  // namespace jvr_engine::download
