/*
 * Owns the threads that run the engine's coroutines: a shared context, single-threaded lanes and a
 * pool for blocking work. The first Runtime to register publishes its pool and lanes through the
 * globals, which the free functions read; a later one leaves them alone. Lane threads start only
 * when run_lanes is first called, directly or by home_for_run. Destruction stops and joins the
 * threads before it clears the globals.
 */
#include "jvr_engine/rt/runtime.hpp"

#include <algorithm>
#include <atomic>

#include "jvr_crash/logs/fault.hpp"

namespace jvr_engine::rt {
namespace {

std::atomic<asio::io_context*> g_blocking{nullptr};
std::atomic<const std::vector<asio::any_io_executor>*> g_lanes{nullptr};
std::atomic<Runtime*> g_lane_owner{nullptr};

// A thread that runs an I/O context until it stops; a handler that throws is logged and the
// thread runs on, so one bad handler never ends the program.
std::jthread running(kiln_tasks::Place place, asio::io_context& context) {
  return kiln_tasks::start_running(context, place, jvr_crash::logs::log_fault);
}

}  // namespace

Pool::Pool(kiln_tasks::Place place, unsigned threads) {
  for (unsigned i = 0; i < threads; ++i)
    threads_.push_back(running(place, context_));
}

// Stops at once and leaves queued handlers unrun, whereas join only drops the work guard, so the
// threads finish what is queued before they end.
Pool::~Pool() {
  context_.stop();
  threads_.clear();
}

void Pool::join() {
  guard_.reset();
  threads_.clear();
}

Runtime::Runtime(unsigned threads, unsigned blocking_threads, unsigned lanes)
    : guard_(asio::make_work_guard(context_)),
      blocking_("jvr-blocking", std::max(1u, blocking_threads)) {
  if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
  asio::io_context* none = nullptr;
  g_blocking.compare_exchange_strong(none, &blocking_.context());
  for (unsigned i = 0; i < lanes; ++i) {
    lanes_.push_back(std::make_unique<Lane>());
    lane_executors_.push_back(lanes_.back()->context.get_executor());
  }
  if (!lanes_.empty()) {
    const std::vector<asio::any_io_executor>* no_lanes = nullptr;
    // Published only after lane_executors_ is filled, because readers get a pointer to the vector
    // itself and take no lock.
    if (g_lanes.compare_exchange_strong(no_lanes, &lane_executors_)) g_lane_owner.store(this);
  }
  for (unsigned i = 0; i < threads; ++i)
    threads_.push_back(running("jvr-runtime", context_));
}

void Runtime::run_lanes() {
  std::call_once(lanes_started_, [this] {
    for (auto& lane : lanes_)
      lane_threads_.push_back(running("jvr-lane", lane->context));
  });
}

// Deals the lanes out in turn, so successive runs spread evenly. Without lanes the shared context
// serves instead.
asio::any_io_executor Runtime::home_for_run() {
  if (lane_executors_.empty()) return context_.get_executor();
  run_lanes();
  return lane_executors_[next_lane_.fetch_add(1, std::memory_order_relaxed) %
                         lane_executors_.size()];
}

// Leaves one hardware thread free and stops at three lanes: 8 threads give 3, 2 give 1, and an
// unknown count, reported as 0, also gives 1.
unsigned program_lanes() {
  return std::min(3u, std::max(2u, std::thread::hardware_concurrency()) - 1);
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
  // Comes after the runtime and lane threads have ended, so they can't add more blocking work
  // while the pool drains.
  blocking_.join();
  asio::io_context* mine = &blocking_.context();
  // The exchange clears a global only if it still points to this Runtime's own object, so another
  // one's registration survives.
  g_blocking.compare_exchange_strong(mine, nullptr);
  Runtime* me = this;
  g_lane_owner.compare_exchange_strong(me, nullptr);
  const std::vector<asio::any_io_executor>* my_lanes = &lane_executors_;
  g_lanes.compare_exchange_strong(my_lanes, nullptr);
}

const std::vector<asio::any_io_executor>& lanes() {
  static const std::vector<asio::any_io_executor> none;
  const std::vector<asio::any_io_executor>* p = g_lanes.load();
  return p ? *p : none;
}

void run_lanes() {
  if (Runtime* owner = g_lane_owner.load()) owner->run_lanes();
}

// Recurses because a strand over any_io_executor may itself hold a strand.
asio::any_io_executor unwrapped(const asio::any_io_executor& executor) {
  using IoStrand = asio::strand<asio::io_context::executor_type>;
  using AnyStrand = asio::strand<asio::any_io_executor>;
  if (const auto* strand = executor.target<IoStrand>()) return strand->get_inner_executor();
  if (const auto* strand = executor.target<AnyStrand>())
    return unwrapped(strand->get_inner_executor());
  return executor;
}

// Uses the concrete io_context executor where it can, which gives the strand type that unwrapped
// checks for first.
asio::any_io_executor own_strand(const asio::any_io_executor& executor) {
  if (const auto* context = executor.target<asio::io_context::executor_type>()) {
    return asio::make_strand(*context);
  }
  return asio::make_strand(executor);
}

asio::io_context& blocking_pool() {
  // A program without a Runtime (a test of one module) still gets a pool of its own.
  if (asio::io_context* p = g_blocking.load()) return *p;
  static Pool fallback("jvr-blocking", 2);
  return fallback.context();
}

void set_blocking_pool(asio::io_context* pool) {
  g_blocking.store(pool);
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

// True if the task finished before the limit. The operator cancels the loser and waits for it to
// end, so a task that is slow to react to cancellation delays the return past the limit.
asio::awaitable<bool> with_timeout(asio::awaitable<void> task,
                                   std::chrono::steady_clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto raced = co_await (std::move(task) || timer.async_wait(asio::use_awaitable));
  co_return raced.index() == 0;
}

}  // namespace jvr_engine::rt
