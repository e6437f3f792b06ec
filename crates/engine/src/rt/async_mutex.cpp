#include "jvr_engine/rt/async_mutex.hpp"

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>

namespace jvr_engine::rt {

namespace {

// A waiter resumes on its own coroutine's executor, so the channel's executor only counts
// waiting operations: nothing ever runs on it.
asio::any_io_executor never_run() {
  static asio::io_context context;
  return context.get_executor();
}

}  // namespace

// The one token lies in the channel while the mutex is free.
struct AsyncMutex::Guard::Token {
  Token() : slot(never_run(), 1) { slot.try_send(asio::error_code(), true); }
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> slot;
};

AsyncMutex::Guard::Guard(Guard&& other) noexcept : token_(std::move(other.token_)) {}

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    token_ = std::move(other.token_);
  }
  return *this;
}

AsyncMutex::Guard::~Guard() {
  release();
}

void AsyncMutex::Guard::release() {
  if (token_) std::exchange(token_, nullptr)->slot.try_send(asio::error_code(), true);
}

AsyncMutex::AsyncMutex() : token_(std::make_shared<Guard::Token>()) {}
AsyncMutex::~AsyncMutex() = default;

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  auto token = token_;
  co_await token->slot.async_receive(asio::use_awaitable);
  co_return Guard(std::move(token));
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  bool taken = false;
  token_->slot.try_receive([&](asio::error_code, bool) { taken = true; });
  if (!taken) return std::nullopt;
  return Guard(token_);
}

}  // namespace jvr_engine::rt
