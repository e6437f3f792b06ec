/*
 * Hands out a body piece by piece from an HTTP response, an FTP transfer, a browser answer that
 * holds only a length, or bytes already looked at with the rest behind them. The chunk overloads
 * all go through read, which gives nullopt at the end and an error when the source fails. HTTP
 * bytes are counted as they leave, so len can tell what is still to come. The caller ends with
 * done, which lets go of what the source still holds.
 */
#include "jvr_engine/download/body.hpp"

#include <utility>

namespace jvr_engine::download {

asio::awaitable<std::expected<std::optional<Piece>, Error>> Body::chunk() {
  return read(std::nullopt, nullptr);
}

asio::awaitable<std::expected<std::optional<Piece>, Error>> Body::chunk(
    std::chrono::steady_clock::time_point by) {
  return read(by, nullptr);
}

asio::awaitable<std::expected<std::optional<Piece>, Error>> Body::chunk(
    std::chrono::steady_clock::time_point by, std::shared_ptr<http::BodySink> sink) {
  return read(by, std::move(sink));
}

asio::awaitable<std::expected<std::optional<Piece>, Error>> Body::read(
    std::optional<std::chrono::steady_clock::time_point> by, std::shared_ptr<http::BodySink> sink) {
  using Result = std::expected<std::optional<Piece>, Error>;
  for (;;) {
    if (auto* http = std::get_if<Http>(&value_)) {
      // Without `by` only the read time-out ends the wait.
      auto reading = http->response.chunk(by.value_or(std::chrono::steady_clock::time_point::max()),
                                          std::move(sink));
      auto piece = co_await std::move(reading);
      if (!piece) co_return Result(std::unexpected(Error::from(std::move(piece.error()))));
      // An empty piece is not the end: bytes may have gone to the sink instead, and landed then
      // fetches and counts them.
      if (!*piece) co_return Result(Piece());
      if ((*piece)->empty()) co_return Result(std::nullopt);
      http->read += (*piece)->size();
      co_return Result(**piece);
    }
    if (auto* ftp = std::get_if<Ftp>(&value_)) {
      auto piece = co_await ftp->transfer.chunk();
      if (!piece) co_return Result(std::unexpected(std::move(piece.error())));
      if (!*piece) co_return Result(std::nullopt);
      // The piece given out is a view into last, so it holds only until the next read replaces
      // last.
      ftp->last = std::move(**piece);
      co_return Result(Piece(ftp->last));
    }
    if (std::holds_alternative<BrowserAnswer>(value_)) co_return Result(std::nullopt);
    auto& peeked = std::get<Peeked>(value_);
    if (!peeked.head.empty()) {
      // Moved to given, the head stays alive for the caller's view while len no longer counts it.
      peeked.given = std::exchange(peeked.head, Bytes());
      co_return Result(peeked.given.span());
    }
    if (!peeked.rest) co_return Result(std::nullopt);
    // Continue as the rest: a chain of looks unwinds here instead of nesting each call.
    std::unique_ptr<Body> rest = std::move(peeked.rest);
    value_ = std::move(rest->value_);
  }
}

Piece Body::landed(http::BodySink& sink) {
  auto* http = std::get_if<Http>(&value_);
  if (http == nullptr) return {};
  const Piece out = sink.hand_out();
  http->read += out.size();
  return out;
}

std::optional<std::uint64_t> Body::len() const {
  struct Len {
    std::optional<std::uint64_t> operator()(const Http& h) const {
      auto total = h.response.content_length();
      if (!total) return std::nullopt;
      // With 100 bytes announced and 130 read, the unsigned difference would wrap around, so 0 is
      // left.
      return *total >= h.read ? *total - h.read : 0;
    }
    std::optional<std::uint64_t> operator()(const Ftp& f) const { return f.transfer.remaining; }
    std::optional<std::uint64_t> operator()(const BrowserAnswer& b) const { return b.len; }
    std::optional<std::uint64_t> operator()(const Peeked& p) const {
      std::optional<std::uint64_t> rest = p.rest ? p.rest->len() : std::optional<std::uint64_t>(0);
      // A rest of unknown length makes the whole unknown; a head of 64 bytes before a rest of 936
      // gives 1000.
      if (!rest) return std::nullopt;
      return *rest + p.head.size();
    }
  };
  return std::visit(Len{}, value_);
}

asio::awaitable<bool> Body::arrived() const {
  if (const auto* http = std::get_if<Http>(&value_)) co_return co_await http->response.arrived();
  if (const auto* peeked = std::get_if<Peeked>(&value_)) {
    if (!peeked->rest) co_return true;
    co_return co_await peeked->rest->arrived();
  }
  co_return false;
}

asio::awaitable<void> Body::done(bool finished) {
  if (auto* http = std::get_if<Http>(&value_)) {
    // One more read lets a body that is just ending leave its connection for reuse.
    if (!finished) (void)co_await http->response.chunk();
    // This destroys the response now; a later read meets the browser answer and reports the end.
    value_ = BrowserAnswer{};
    co_return;
  }
  if (auto* ftp = std::get_if<Ftp>(&value_)) {
    co_await ftp->transfer.done(finished);
    co_return;
  }
  if (auto* peeked = std::get_if<Peeked>(&value_)) {
    peeked->head = Bytes();
    peeked->given = Bytes();
    if (peeked->rest) co_await peeked->rest->done(finished);
  }
}

}  // namespace jvr_engine::download
