/*
 * Notes a stop signal in state shared between the handler, the waiting coroutine and a look-up.
 */
#include "jvr_cli/torrents/interrupts.hpp"

#include <system_error>

#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "jvr_cli/run/stop_signals.hpp"

namespace jvr_cli {

Interrupts::Interrupts(const asio::any_io_executor& executor)
    : signals_(executor), state_(std::make_shared<State>(executor)) {
  listen_for_stop(signals_);
  listen();
}

Interrupts::~Interrupts() {
  std::error_code ignored;
  // The pending handler then runs with an error and returns without marking an interrupt.
  signals_.cancel(ignored);
}

void Interrupts::listen() {
  // The handler holds the state, which may outlive this object until the handler has run.
  signals_.async_wait([state = state_](const std::error_code& error, int) {
    if (error) return;
    state->raised = true;
    state->lookup->given_up = true;
    state->waker.cancel();
  });
}

asio::awaitable<void> Interrupts::wait(std::chrono::steady_clock::duration time) {
  // An interrupt that came before the timer was armed has nothing to cancel; without this check
  // the wait would run its full time.
  if (raised()) co_return;
  state_->waker.expires_after(time);
  std::error_code cancelled;
  co_await state_->waker.async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
}

}  // namespace jvr_cli
