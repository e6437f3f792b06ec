#include "jvr_engine/rt/runtime.hpp"

#include <algorithm>
#include <atomic>

#include "jvr_platform/thread_name.hpp"

namespace jvr_engine::rt {
namespace {

std::atomic<asio::thread_pool*> g_blocking{nullptr};
std::atomic<const std::vector<asio::any_io_executor>*> g_lanes{nullptr};

}  // namespace

Runtime::Runtime(unsigned threads, unsigned blocking_threads, unsigned lanes)
    : guard_(asio::make_work_guard(context_)), blocking_(std::max(1u, blocking_threads)) {
  if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
  asio::thread_pool* none = nullptr;
  g_blocking.compare_exchange_strong(none, &blocking_);
  for (unsigned i = 0; i < lanes; ++i) {
    lanes_.push_back(std::make_unique<Lane>());
    lane_executors_.push_back(lanes_.back()->context.get_executor());
  }
  for (auto& lane : lanes_) {
    lane_threads_.emplace_back([context = &lane->context] {
      jvr_platform::set_current_thread_name("jvr-lane");
      context->run();
    });
  }
  if (!lanes_.empty()) {
    const std::vector<asio::any_io_executor>* no_lanes = nullptr;
    g_lanes.compare_exchange_strong(no_lanes, &lane_executors_);
  }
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
  for (auto& lane : lanes_) {
    lane->guard.reset();
    lane->context.stop();
  }
  lane_threads_.clear();
  blocking_.join();
  asio::thread_pool* mine = &blocking_;
  g_blocking.compare_exchange_strong(mine, nullptr);
  const std::vector<asio::any_io_executor>* my_lanes = &lane_executors_;
  g_lanes.compare_exchange_strong(my_lanes, nullptr);
}

const std::vector<asio::any_io_executor>& lanes() {
  static const std::vector<asio::any_io_executor> none;
  const std::vector<asio::any_io_executor>* p = g_lanes.load();
  return p ? *p : none;
}

asio::any_io_executor unwrapped(const asio::any_io_executor& executor) {
  using IoStrand = asio::strand<asio::io_context::executor_type>;
  using AnyStrand = asio::strand<asio::any_io_executor>;
  if (const auto* strand = executor.target<IoStrand>()) return strand->get_inner_executor();
  if (const auto* strand = executor.target<AnyStrand>())
    return unwrapped(strand->get_inner_executor());
  return executor;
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
