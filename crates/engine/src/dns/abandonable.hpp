#pragma once
// Blocking work (the system's resolver, an HTTPS exchange) whose wait a time limit may abandon:
// the waiter leaves at once and the work is asked to stop, its result dropped.

#include <asio/awaitable.hpp>
#include <asio/error.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <type_traits>
#include <utility>

#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::dns {

template <class R>
struct PendingWork {
  explicit PendingWork(const asio::any_io_executor& executor) : done(executor, 1) {}
  std::mutex mutex;
  std::optional<R> result;
  std::stop_source stop;
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> done;
};

// Runs f(stop_token) on a blocking worker. A cancelled wait asks f to stop and throws
// operation_aborted, as every cancelled wait of the runtime does. The wait answers to the
// awaiter's slot; f gets a stop token, since it blocks on a thread of its own.
template <class F>
asio::awaitable<std::invoke_result_t<F, std::stop_token>> abandonable(F f) {
  using R = std::invoke_result_t<F, std::stop_token>;
  auto pending = std::make_shared<PendingWork<R>>(co_await asio::this_coro::executor);
  asio::post(rt::blocking_pool(), [pending, f = std::move(f)]() mutable {
    R result = f(pending->stop.get_token());
    {
      std::lock_guard lock(pending->mutex);
      pending->result = std::move(result);
    }
    pending->done.try_send(asio::error_code{}, true);
  });
  struct StopUnlessDone {
    PendingWork<R>& work;
    ~StopUnlessDone() { work.stop.request_stop(); }
  } stop_on_exit{*pending};
  try {
    co_await pending->done.async_receive(asio::use_awaitable);
  } catch (const std::system_error&) {
    // Cancelled, or the channel failed: either way the result is not coming in time.
  }
  std::lock_guard lock(pending->mutex);
  if (!pending->result) throw std::system_error(asio::error::operation_aborted);
  co_return std::move(*pending->result);
}

}  // namespace jvr_engine::dns
