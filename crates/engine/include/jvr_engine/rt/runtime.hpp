#pragma once
// The one asynchronous runtime of a program: an Asio I/O context run by a small pool of threads,
// and a pool of blocking workers for work that would stall it (file writes, system look-ups).
// Include only where asynchronous code is written: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <asio/bind_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "kiln_tasks/spawn.hpp"

namespace jvr_engine::rt {

// An I/O context run by threads of their own. A handler that throws is logged and its thread
// runs on. Work still queued when the pool ends is dropped.
class Pool {
 public:
  Pool(kiln_tasks::Place place, unsigned threads);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  asio::io_context& context() { return context_; }
  // Returns once the work queued is done and the threads ended.
  void join();

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_{context_.get_executor()};
  std::vector<std::jthread> threads_;
};

class Runtime {
 public:
  // threads 0: one per core, at least two. Each lane is an I/O context of its own run by one
  // thread: a task placed there, and everything it waits on, stays on that thread.
  explicit Runtime(unsigned threads = 0, unsigned blocking_threads = 4, unsigned lanes = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return context_.get_executor(); }
  asio::io_context& context() { return context_; }
  asio::io_context& blocking_pool() { return blocking_.context(); }
  const std::vector<asio::any_io_executor>& lanes() const { return lane_executors_; }
  // Starts the lanes' threads, once: a download that never spreads its connections (a small
  // file, one connection) starts none.
  void run_lanes();
  // Where a long task doing I/O of its own (a download run) is placed: the lanes in turn, their
  // threads started, so that the task and everything it waits on stay on one thread; without
  // lanes, the shared context.
  asio::any_io_executor home_for_run();

  // Runs a task to its end and hands back its result, for callers outside the runtime (the
  // command line, tests). Never call it from a runtime thread.
  template <class T>
  T block_on(asio::awaitable<T> task) {
    std::promise<T> done;
    auto result = done.get_future();
    // Each task on a strand of its own: its awaitable operators then never race themselves.
    // What the task throws is thrown again here, to the caller.
    kiln_tasks::spawn_to(asio::make_strand(context_), deliver(std::move(task), done),
                         [&done](std::exception_ptr thrown) {
                           if (thrown) done.set_exception(std::move(thrown));
                         });
    return result.get();
  }

 private:
  template <class T>
  static asio::awaitable<void> deliver(asio::awaitable<T> task, std::promise<T>& done) {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      done.set_value();
    } else {
      T value = co_await std::move(task);
      done.set_value(std::move(value));
    }
  }

  // Before the main context: handlers it drops at its end may hold what lives on a lane.
  struct Lane {
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
  };
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::vector<asio::any_io_executor> lane_executors_;
  std::vector<std::jthread> lane_threads_;
  std::once_flag lanes_started_;
  std::atomic<std::size_t> next_lane_{0};
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  Pool blocking_;
  std::vector<std::jthread> threads_;
};

// The lanes a program's runtime is given: three beside its threads, fewer on a machine with
// fewer cores. A second thread on one context only takes a connection's strand in turns with
// the first, and each hand-off wakes a thread; a lane carries its connections whole.
unsigned program_lanes();
// The threads of a program's shared context beside its lanes: two, so that a task that holds
// its thread for a moment (a rename waited out) does not hold the context.
inline constexpr unsigned kProgramThreads = 2;

// The pool that runs blocking work; the process's runtime sets it once at start.
asio::io_context& blocking_pool();
void set_blocking_pool(asio::io_context* pool);

// The lanes of the process's runtime, empty when it has none: where a download spreads its
// connections, each running wholly on one thread. Work placed on a lane waits until
// `run_lanes()` has started their threads.
const std::vector<asio::any_io_executor>& lanes();
void run_lanes();

// The executor under any strands wrapped around it.
asio::any_io_executor unwrapped(const asio::any_io_executor& executor);

// A strand of its own over the executor. Over an I/O context it is made on the context's own
// executor type: a strand over the type-erased executor does not fit in an any_io_executor,
// so that every post, dispatch or preference on it would take the heap (and its lock) twice.
asio::any_io_executor own_strand(const asio::any_io_executor& executor);

namespace detail {
// GCC 12 copies a closure parameter of a coroutine bitwise into its frame, which breaks
// captured strings; a std::function keeps a closure of that size on the heap, where a move
// is just a pointer copy.
template <class R>
asio::awaitable<R> run_blocking(std::function<R()> f) {
  auto home = co_await asio::this_coro::executor;
  // Each post resumes this coroutine on the executor bound to its handler.
  co_await asio::post(asio::bind_executor(blocking_pool(), asio::use_awaitable));
  if constexpr (std::is_void_v<R>) {
    f();
    co_await asio::post(asio::bind_executor(home, asio::use_awaitable));
  } else {
    R result = f();
    co_await asio::post(asio::bind_executor(home, asio::use_awaitable));
    co_return result;
  }
}
}  // namespace detail

// Runs f on a blocking worker and resumes on the caller's executor with its result.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> blocking(F&& f) {
  using R = std::invoke_result_t<F&>;
  return detail::run_blocking<R>(std::function<R()>(std::forward<F>(f)));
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
