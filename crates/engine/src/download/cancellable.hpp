#pragma once
// Every wait of a download's request code gives way to the download's cancellation token.
// Include only in asynchronous code: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <exception>
#include <expected>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

#include "jvr_engine/download/error.hpp"

namespace jvr_engine::download {

// Ends once the token is stopped; at once when it already is. Its wait can be cancelled like
// any other. Run it on a strand: the token's callback posts to the caller's executor.
asio::awaitable<void> stopped(std::stop_token token);

namespace detail {
// A race waits for a branch that succeeds: a task that throws would leave it waiting for the
// token, so its exception comes out as a value and is thrown again after the race.
template <class T>
asio::awaitable<std::pair<std::optional<T>, std::exception_ptr>> caught(asio::awaitable<T> task) {
  try {
    co_return std::pair<std::optional<T>, std::exception_ptr>(co_await std::move(task), nullptr);
  } catch (...) {
    co_return std::pair<std::optional<T>, std::exception_ptr>(std::nullopt,
                                                              std::current_exception());
  }
}
}  // namespace detail

// The task's result, or Cancelled when the token stops first; the task is then cancelled and
// dropped. A token already stopped never starts the task.
template <class T>
asio::awaitable<std::expected<T, Error>> cancellable(
    std::stop_token token, asio::awaitable<std::expected<T, Error>> task) {
  using namespace asio::experimental::awaitable_operators;
  using Result = std::expected<T, Error>;
  if (token.stop_requested()) co_return Result(std::unexpected(Error(Error::Cancelled{})));
  if (!token.stop_possible()) co_return co_await std::move(task);
  auto raced = co_await (detail::caught(std::move(task)) || stopped(token));
  if (raced.index() != 0) co_return Result(std::unexpected(Error(Error::Cancelled{})));
  auto& [value, failure] = std::get<0>(raced);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*value);
}

}  // namespace jvr_engine::download
