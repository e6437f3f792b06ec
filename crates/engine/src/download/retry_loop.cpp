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

asio::awaitable<std::expected<void, Error>> wait_to_retry(const Options& options,
                                                          std::uint32_t attempt,
                                                          const Error& error) {
  const auto wait = retry_wait(options, attempt, error);
  if (!wait) co_return std::expected<void, Error>();
  auto pausing = pause(*options.clock, *wait);
  co_return co_await std::move(pausing);
}

}  // namespace jvr_engine::download
