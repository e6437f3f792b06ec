#pragma once
// The one watcher of the stop signals (kStopSignals) that every subcommand runs under. Include
// only in asynchronous code: this header brings Asio with it.

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <signal.h>

#include <asio/any_io_executor.hpp>
#include <asio/signal_set.hpp>

#include "jvr_cli/cli/cli.hpp"

namespace jvr_cli {

// How a subcommand meets a stop signal.
enum class StopRoad {
  // Its own loop listens and pauses what it runs: the watcher leaves the signals to it.
  Listens,
  // It stops its job, keeping what the job saved for the same command to continue, and ends
  // interrupted; before the job has started there is nothing to keep, as for Ends.
  StopsItsJob,
  // It holds nothing to put away: the command ends at once, interrupted.
  Ends,
};

// The road of every subcommand.
StopRoad stop_road(const Cmd& command);

class StopWatch {
 public:
  StopWatch(const asio::any_io_executor& executor, StopRoad road);
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

  // While the returned hold lives, a stop signal calls `stop` in place of ending the command.
  class Hold {
   public:
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    friend class StopWatch;
    explicit Hold(const StopWatch& watch) : watch_(watch) {}
    const StopWatch& watch_;
  };
  [[nodiscard]] Hold hold(std::function<void()> stop) const;

  // Whether a stop signal came and was handed to a hold.
  bool raised() const;

 private:
  struct State {
    std::mutex lock;
    std::function<void()> stop;
    bool raised = false;
    bool closed = false;
  };
  void listen();

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::optional<asio::signal_set> signals_;
  // The actions the signals had before a command that ends at once took them, in the order
  // of kStopSignals.
  std::optional<std::array<struct sigaction, 3>> before_;
};

}  // namespace jvr_cli
