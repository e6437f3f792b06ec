#include "jvr_engine/rt/runtime.hpp"

#include <algorithm>
#include <atomic>

#include "jvr_platform/thread_name.hpp"

namespace jvr_engine::rt {
namespace {

std::atomic<asio::thread_pool*> g_blocking{nullptr};

}  // namespace

Runtime::Runtime(unsigned threads, unsigned blocking_threads)
    : guard_(asio::make_work_guard(context_)), blocking_(std::max(1u, blocking_threads)) {
  if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
  asio::thread_pool* none = nullptr;
  g_blocking.compare_exchange_strong(none, &blocking_);
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this] {
      jvr_platform::set_current_thread_name("jvr-runtime");
      context_.run();
    });
  }
}

Runtime::~Runtime() {
  guard_.reset();
  context_.stop();
  threads_.clear();  // joins
  blocking_.join();
  asio::thread_pool* mine = &blocking_;
  g_blocking.compare_exchange_strong(mine, nullptr);
}

asio::thread_pool& blocking_pool() {
  // A program without a Runtime (a test of one module) still gets a pool of its own.
  if (asio::thread_pool* p = g_blocking.load()) return *p;
  static asio::thread_pool fallback(2);
  return fallback;
}

void set_blocking_pool(asio::thread_pool* pool) {
  g_blocking.store(pool);
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<bool> with_timeout(asio::awaitable<void> task,
                                   std::chrono::steady_clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto raced = co_await (std::move(task) || timer.async_wait(asio::use_awaitable));
  co_return raced.index() == 0;
}

}  // namespace jvr_engine::rt
