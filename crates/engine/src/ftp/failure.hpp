#pragma once
// How the client's failures become download errors.

#include <chrono>
#include <expected>

#include "client.hpp"
#include "jvr_engine/failure/error.hpp"
#include "jvr_engine/ftp/errors.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::ftp {

failure::Error failure(const client::ClientError& error, failure::NetKind kind);

failure::Error timed_out();

// The step's result, or a time-out once the limit passed (the step is then abandoned).
template <class T>
asio::awaitable<std::expected<T, failure::Error>> within(
    std::chrono::milliseconds limit, asio::awaitable<std::expected<T, failure::Error>> step) {
  auto done = co_await rt::with_timeout(std::move(step), limit);
  if (!done) co_return std::unexpected(timed_out());
  co_return std::move(*done);
}

}  // namespace jvr_engine::ftp
