#pragma once
// The one asynchronous runtime of a program: an Asio I/O context run by a small pool of threads,
// and a pool of blocking workers for work that would stall it (file writes, system look-ups).
// Include only where asynchronous code is written: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

namespace jvr_engine::rt {

class Runtime {
 public:
  // threads 0: one per core, at least two.
  explicit Runtime(unsigned threads = 0, unsigned blocking_threads = 4);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return context_.get_executor(); }
  asio::io_context& context() { return context_; }
  asio::thread_pool& blocking_pool() { return blocking_; }

  // Runs a task to its end and hands back its result, for callers outside the runtime (the
  // command line, tests). Never call it from a runtime thread.
  template <class T>
  T block_on(asio::awaitable<T> task) {
    std::promise<T> done;
    auto result = done.get_future();
    asio::co_spawn(context_, std::move(task), [&done](std::exception_ptr e, auto... value) {
      if (e) {
        done.set_exception(e);
      } else {
        done.set_value(std::move(value)...);
      }
    });
    return result.get();
  }

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_;
  std::vector<std::jthread> threads_;
};

// The pool that runs blocking work; the process's runtime sets it once at start.
asio::thread_pool& blocking_pool();
void set_blocking_pool(asio::thread_pool* pool);

// Runs f on a blocking worker and resumes on the caller's executor with its result.
template <class F>
asio::awaitable<std::invoke_result_t<F>> blocking(F f) {
  using R = std::invoke_result_t<F>;
  co_return co_await asio::co_spawn(
      blocking_pool(), [f = std::move(f)]() mutable -> asio::awaitable<R> { co_return f(); },
      asio::use_awaitable);
}

// Sleeps; a cancelled sleep ends early by throwing asio's operation_aborted.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d);

// The task's result, or none when the limit passed first (the task is then cancelled).
template <class T>
asio::awaitable<std::optional<T>> with_timeout(asio::awaitable<T> task,
                                               std::chrono::steady_clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto raced = co_await (std::move(task) || timer.async_wait(asio::use_awaitable));
  if (raced.index() != 0) co_return std::nullopt;
  co_return std::move(std::get<0>(raced));
}

// For tasks without a value: true when the task ended before the limit.
asio::awaitable<bool> with_timeout(asio::awaitable<void> task,
                                   std::chrono::steady_clock::duration limit);

}  // namespace jvr_engine::rt
