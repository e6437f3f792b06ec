#pragma once
// Ctrl+C and termination requests while a private session runs: each is noted, gives up a
// file-list look-up under way and cuts short the wait between two readings, so that the
// command can put its session away before it ends.

#include <atomic>
#include <chrono>
#include <memory>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>

#include "jvr_torrent/torrents.hpp"

namespace jvr_cli {

class Interrupts {
 public:
  // Handles the stop signals (kStopSignals) from now on; `executor` is the command's own.
  explicit Interrupts(const asio::any_io_executor& executor);
  ~Interrupts();
  Interrupts(const Interrupts&) = delete;
  Interrupts& operator=(const Interrupts&) = delete;

  bool raised() const { return state_->raised; }
  // The look-up counters whose give-up flag an interrupt sets.
  const std::shared_ptr<jvr_torrent::Lookup>& lookup() const { return state_->lookup; }
  // Waits for the time, or less when an interrupt comes.
  asio::awaitable<void> wait(std::chrono::steady_clock::duration time);

 private:
  struct State {
    explicit State(const asio::any_io_executor& executor) : waker(executor) {}
    std::atomic<bool> raised{false};
    std::shared_ptr<jvr_torrent::Lookup> lookup = std::make_shared<jvr_torrent::Lookup>();
    asio::steady_timer waker;
  };
  void listen();

  asio::signal_set signals_;
  std::shared_ptr<State> state_;
};

}  // namespace jvr_cli
