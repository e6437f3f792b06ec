#include "download/cancellable.hpp"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <system_error>

namespace jvr_engine::download {

namespace detail {
asio::any_io_executor strand_of(const asio::any_io_executor& executor) {
  using IoStrand = asio::strand<asio::io_context::executor_type>;
  using AnyStrand = asio::strand<asio::any_io_executor>;
  if (executor.target<IoStrand>() != nullptr || executor.target<AnyStrand>() != nullptr) {
    return executor;
  }
  return asio::make_strand(executor);
}
}  // namespace detail

asio::awaitable<void> stopped(std::stop_token token) {
  if (token.stop_requested()) co_return;
  auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                    asio::steady_timer::time_point::max());
  // The stop may come on any thread, even inside the constructor below: the cancel is posted to
  // the waiter's executor, where the wait is already pending by the time it runs. The weak
  // pointer lets a cancel that comes after this wait ended do nothing.
  std::weak_ptr<asio::steady_timer> weak = timer;
  auto cancel = [weak, executor = timer->get_executor()] {
    asio::post(executor, [weak] {
      if (auto t = weak.lock()) t->cancel();
    });
  };
  std::stop_callback on_stop(token, std::move(cancel));
  try {
    co_await timer->async_wait(asio::use_awaitable);
  } catch (const std::system_error& e) {
    // Our own cancel means the token stopped; anything else (the race was lost) goes on up.
    if (e.code() != asio::error::operation_aborted || !token.stop_requested()) throw;
  }
}

}  // namespace jvr_engine::download
