#include "jvr_engine/download/body.hpp"

#include <utility>

namespace jvr_engine::download {

asio::awaitable<std::expected<std::optional<Bytes>, Error>> Body::chunk() {
  using Result = std::expected<std::optional<Bytes>, Error>;
  for (;;) {
    if (auto* http = std::get_if<Http>(&value_)) {
      auto piece = co_await http->response.chunk();
      if (!piece) co_return Result(std::unexpected(Error::from(std::move(piece.error()))));
      if (piece->empty()) co_return Result(std::nullopt);
      // The client's piece lives only until its next call.
      co_return Result(Bytes(std::vector<std::uint8_t>(piece->begin(), piece->end())));
    }
    auto& kept = std::get<Kept>(value_);
    if (!kept.piece.empty()) co_return Result(std::exchange(kept.piece, Bytes()));
    if (!kept.rest) co_return Result(std::nullopt);
    // Continue as the rest: a chain of looks unwinds here instead of nesting each call.
    std::unique_ptr<Body> rest = std::move(kept.rest);
    value_ = std::move(rest->value_);
  }
}

}  // namespace jvr_engine::download
