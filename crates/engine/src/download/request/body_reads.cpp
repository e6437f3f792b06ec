/*
 * Collects the first pieces of a body or a response until a limit is reached, and can give a body
 * back as if nothing had been read. peek_in does this for bodies: it copies the pieces, joins them
 * and builds a new Body from the look and what is left. sniff_front passes that new body on with
 * the extension found. read_up_to_in serves plain responses and simply advances them, so there the
 * bytes read are not given back.
 */
#include "download/request/body_reads.hpp"

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "download/cancellable.hpp"
#include "jvr_engine/naming/sniff.hpp"

namespace jvr_engine::download {
namespace {

// The name of a file type needs no more than this of its first bytes.
constexpr std::size_t kSniffBytes = 64;

// The client's piece as text, copied before the next call ends its life; empty at the end.
asio::awaitable<std::expected<std::string, Error>> next_of(http::Response& answer) {
  auto piece = co_await answer.chunk();
  if (!piece) co_return std::unexpected(Error::from(std::move(piece.error())));
  co_return std::string(reinterpret_cast<const char*>(piece->data()), piece->size());
}

// The limit is tested before each read, so it is a minimum and not a cap: with a limit of 64,
// pieces of 40 and 50 bytes give a look of 90. A limit of 0 reads nothing and leaves an empty
// look.
asio::awaitable<std::expected<Peeked, Error>> peek_in(Body body, std::size_t limit) {
  std::vector<Bytes> pieces;
  std::size_t held = 0;
  bool ended = false;
  while (held < limit) {
    auto reading = body.chunk();
    auto giving_way = or_cancelled(std::move(reading));
    auto piece = co_await std::move(giving_way);
    if (!piece) co_return std::unexpected(std::move(piece.error()));
    // Only nullopt is the end; an empty piece adds nothing to held and the loop goes on.
    if (!*piece) {
      ended = true;
      break;
    }
    held += (*piece)->size();
    // A piece lives only until the body's next call.
    pieces.emplace_back(std::vector<std::uint8_t>((*piece)->begin(), (*piece)->end()));
  }
  Bytes look;
  if (pieces.size() == 1) {
    look = std::move(pieces.front());  // shared, not copied
  } else {
    std::vector<std::uint8_t> joined;
    joined.reserve(held);
    for (const Bytes& p : pieces)
      joined.insert(joined.end(), p.span().begin(), p.span().end());
    look = Bytes(std::move(joined));
  }
  std::unique_ptr<Body> rest;
  // A body that has ended is not carried along: without a rest, the new body's length is exactly
  // the look.
  if (!ended) rest = std::make_unique<Body>(std::move(body));
  Body again(look, std::move(rest));
  co_return Peeked{std::move(look), std::move(again)};
}

asio::awaitable<std::expected<std::string, Error>> read_up_to_in(http::Response& answer,
                                                                 std::size_t limit) {
  std::string buffer;
  while (buffer.size() < limit) {
    auto reading = next_of(answer);
    auto giving_way = or_cancelled(std::move(reading));
    auto piece = co_await std::move(giving_way);
    if (!piece) co_return std::unexpected(std::move(piece.error()));
    // Here the end is an empty string, unlike in peek_in, where it is nullopt.
    if (piece->empty()) break;
    buffer += *piece;
  }
  co_return buffer;
}

}  // namespace

asio::awaitable<std::expected<Peeked, Error>> peek(Body body, std::size_t limit) {
  auto peeking = peek_in(std::move(body), limit);
  co_return co_await std::move(peeking);
}

asio::awaitable<std::expected<Sniffed, Error>> sniff_front(Body body) {
  auto peeking = peek(std::move(body), kSniffBytes);
  auto peeked = co_await std::move(peeking);
  if (!peeked) co_return std::unexpected(std::move(peeked.error()));
  std::optional<std::string> extension = naming::sniff(peeked->look.span());
  co_return Sniffed{std::move(extension), std::move(peeked->body)};
}

asio::awaitable<std::expected<std::string, Error>> read_up_to(http::Response answer,
                                                              std::size_t limit) {
  // The reference stays valid because answer is this coroutine's own parameter and lives in its
  // frame until the read is over.
  auto reading = read_up_to_in(answer, limit);
  co_return co_await std::move(reading);
}

asio::awaitable<std::expected<std::string, Error>> read_up_to(Body body, std::size_t limit) {
  auto peeking = peek_in(std::move(body), limit);
  auto peeked = co_await std::move(peeking);
  if (!peeked) co_return std::unexpected(std::move(peeked.error()));
  // The text is copied out before peeked, which owns the bytes and the unread rest, is destroyed.
  const Bytes& look = peeked->look;
  co_return std::string(reinterpret_cast<const char*>(look.data()), look.size());
}

asio::awaitable<std::expected<std::string, Error>> read_front(http::Response& answer,
                                                              std::size_t limit) {
  auto reading = read_up_to_in(answer, limit);
  co_return co_await std::move(reading);
}

}  // namespace jvr_engine::download
