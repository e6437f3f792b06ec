// The browser sign-in: the code shown, the page opened, and the turns that ask whether the user
// allowed the program.
#include <algorithm>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdlib>

#include "debrid/worker.hpp"
#include "jvr_debrid/signin.hpp"
#include "skerrydownloadmanager/debrid/fault_text.hpp"
#include "skerrydownloadmanager/debrid/http.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"

namespace skerrydownloadmanager::debrid::signing {
namespace {

using Steady = std::chrono::steady_clock;

// A lifetime longer than the clock can hold ends in a year instead.
Steady::time_point deadline_after(std::uint64_t seconds) {
  constexpr std::uint64_t kYear = 366ull * 24 * 3600;
  return Steady::now() + std::chrono::seconds(std::min(seconds, kYear));
}

}  // namespace

asio::awaitable<FirstStep> by_code(Worker worker) {
  auto http = co_await debrid::http();
  if (!http) co_return std::unexpected(std::move(http.error()));
  auto code = co_await jvr_debrid::signin::start(**http, worker.service);
  if (!code) co_return std::unexpected(fault_text(worker.service, code.error()));
  const auto deadline = deadline_after(code->expires_in);
  worker.set(SignInState::Code{code->code, code->page, deadline});
  // The lab of the makers opens its pages itself.
  if (std::getenv("JVR_DEBRID_LAB") == nullptr) launch::open_page(code->page);
  asio::steady_timer pause(co_await asio::this_coro::executor);
  const auto interval = std::chrono::seconds(std::max<std::uint64_t>(code->interval, 1));
  while (true) {
    if (worker.cancelled()) co_return std::unexpected(std::string());
    if (Steady::now() >= deadline) {
      co_return std::unexpected(std::string(i18n::t("the code expired: sign in again")));
    }
    pause.expires_after(interval);
    co_await pause.async_wait(asio::use_awaitable);
    auto polled = co_await jvr_debrid::signin::poll(**http, *code);
    if (!polled) co_return std::unexpected(fault_text(worker.service, polled.error()));
    if (*polled) co_return std::make_pair(std::move(*http), std::move(**polled));
  }
}

}  // namespace skerrydownloadmanager::debrid::signing
