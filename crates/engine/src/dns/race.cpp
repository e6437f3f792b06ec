#include "race.hpp"

#include <algorithm>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/bind_executor.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <memory>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/net/connect.hpp"
#include "kiln_tasks/spawn.hpp"
#include "winners.hpp"

namespace jvr_engine::dns {
namespace {

using namespace std::chrono_literals;
constexpr auto kStagger = 250ms;
constexpr auto kWhole = 3s;

// Everything the race and its attempts share; it lives on one strand, so the attempts'
// endings, the wake-up and the cancellations never run at once.
struct RaceState {
  explicit RaceState(const asio::any_io_executor& strand) : wake(strand) {}
  asio::steady_timer wake;
  std::deque<std::optional<std::size_t>> ended;  // a position when that attempt connected
  std::vector<std::unique_ptr<asio::cancellation_signal>> signals;
  std::vector<bool> running;
  std::size_t pending = 0;
};

asio::awaitable<std::optional<std::size_t>> connect_one(net::IpAddr ip, std::uint16_t port,
                                                        net::Route route, std::size_t position) {
  auto connected =
      co_await net::tcp_connect(asio::ip::tcp::endpoint(net::to_asio(ip), port), route);
  if (!connected) co_return std::nullopt;
  std::error_code ignored;
  connected->close(ignored);
  co_return position;
}

asio::awaitable<std::optional<std::size_t>> race_here(std::vector<net::IpAddr> ips,
                                                      net::Route route, std::uint16_t port) {
  const auto strand = co_await asio::this_coro::executor;
  auto state = std::make_shared<RaceState>(strand);
  struct CancelTheRest {
    RaceState& state;
    ~CancelTheRest() {
      for (std::size_t i = 0; i < state.signals.size(); ++i) {
        if (state.running[i]) state.signals[i]->emit(asio::cancellation_type::terminal);
      }
    }
  } cancel_the_rest{*state};

  auto start = [&](std::size_t position) {
    state->signals.push_back(std::make_unique<asio::cancellation_signal>());
    state->running.push_back(true);
    ++state->pending;
    // An attempt that threw has lost; its fault is still told.
    auto ended = [state, position](std::exception_ptr thrown, std::optional<std::size_t> won) {
      if (thrown) {
        jvr_crash::logs::log_fault(
            {"dns race", kiln_tasks::Fault::Kind::Threw, kiln_tasks::what_of(thrown)});
      }
      state->running[position] = false;
      --state->pending;
      state->ended.push_back(won);
      state->wake.cancel();
    };
    kiln_tasks::spawn_to(
        strand, connect_one(ips[position], port, route, position),
        asio::bind_cancellation_slot(state->signals.back()->slot(),
                                     asio::bind_executor(strand, std::move(ended))));
  };

  const auto deadline = std::chrono::steady_clock::now() + kWhole;
  std::size_t next = 0;
  for (;;) {
    if (next < ips.size()) {
      start(next++);
    } else if (state->pending == 0) {
      co_return std::nullopt;
    }
    const bool all_started = next >= ips.size();
    if (state->ended.empty()) {
      const auto left = deadline - std::chrono::steady_clock::now();
      state->wake.expires_after(all_started ? std::max(left, decltype(left)::zero())
                                            : std::chrono::steady_clock::duration(kStagger));
      co_await state->wake.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    }
    if (!state->ended.empty()) {
      const auto won = state->ended.front();
      state->ended.pop_front();
      if (won) co_return won;
    } else if (all_started) {
      co_return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= deadline) co_return std::nullopt;
  }
}

}  // namespace

asio::awaitable<std::optional<std::size_t>> race(std::vector<net::IpAddr> ips, net::Route route,
                                                 std::uint16_t port) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto racing = kiln_tasks::spawn_to(strand, race_here(std::move(ips), std::move(route), port),
                                     asio::use_awaitable);
  co_return co_await std::move(racing);
}

asio::awaitable<std::vector<net::IpAddr>> reachable_first(std::string host,
                                                          std::vector<net::IpAddr> ips,
                                                          net::Route route, std::uint16_t port) {
  if (ips.size() < 2) co_return ips;
  auto winner = winners().recall(host, ips, Winners::Clock::now());
  if (!winner) winner = co_await race(ips, std::move(route), port);
  if (!winner) co_return ips;
  winners().remember(std::move(host), ips[*winner], Winners::Clock::now());
  std::rotate(ips.begin(), ips.begin() + static_cast<std::ptrdiff_t>(*winner),
              ips.begin() + static_cast<std::ptrdiff_t>(*winner) + 1);
  co_return ips;
}

}  // namespace jvr_engine::dns
