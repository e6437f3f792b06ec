#include "download/retry_loop.hpp"

#include "download/retry_wait.hpp"

namespace jvr_engine::download {
namespace {

asio::awaitable<std::expected<void, Error>> sleep(const rt::Clock& clock,
                                                  std::chrono::milliseconds wait) {
  auto sleeping = clock.sleep_until(clock.now() + wait);
  co_await std::move(sleeping);
  co_return std::expected<void, Error>();
}

}  // namespace

asio::awaitable<std::expected<void, Error>> pause(const rt::Clock& clock,
                                                  std::chrono::milliseconds wait) {
  auto sleeping = sleep(clock, wait);
  auto giving_way = or_cancelled(std::move(sleeping));
  co_return co_await std::move(giving_way);
}

asio::awaitable<std::expected<void, Error>> pause(const rt::Clock& clock,
                                                  std::chrono::milliseconds wait,
                                                  std::stop_token cancel) {
  auto pausing = pause(clock, wait);
  auto stoppable = until_stopped(std::move(cancel), std::move(pausing));
  co_return co_await std::move(stoppable);
}

asio::awaitable<std::expected<void, Error>> wait_to_retry(const Options& options,
                                                          std::uint32_t attempt, const Error& error,
                                                          std::stop_token cancel) {
  const auto wait = retry_wait(options, attempt, error);
  if (!wait) co_return std::expected<void, Error>();
  auto pausing = pause(*options.clock, *wait, std::move(cancel));
  co_return co_await std::move(pausing);
}

}  // namespace jvr_engine::download
