#include "jvr_cli/run/stop_watch.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_cli/failure/failure.hpp"
#include "jvr_cli/run/stop_signals.hpp"

namespace jvr_cli {
namespace {

template <class T>
constexpr StopRoad road_of() {
  if constexpr (std::is_same_v<T, Cmd::Get> || std::is_same_v<T, Cmd::Resume> ||
                std::is_same_v<T, Cmd::TorrentCreate> || std::is_same_v<T, Cmd::TorrentInfo> ||
                std::is_same_v<T, Cmd::TorrentGet>) {
    return StopRoad::Listens;
  } else if constexpr (std::is_same_v<T, Cmd::VideoGet> || std::is_same_v<T, Cmd::PlaylistGet> ||
                       std::is_same_v<T, Cmd::GalleryGet>) {
    return StopRoad::StopsItsJob;
  } else {
    return StopRoad::Ends;
  }
}

// The helper programs run in groups of their own and end with this process, so that ending
// here stops them as well.
[[noreturn]] void end_interrupted() {
  std::fflush(nullptr);
  std::_Exit(Failure(Interrupted{}).status());
}

// Only what is safe in a signal handler: the command may wait in a blocking call that no
// asynchronous handler would interrupt.
void end_at_once(int) {
  ::_exit(Failure(Interrupted{}).status());
}

}  // namespace

StopRoad stop_road(const Cmd& command) {
  return std::visit([](const auto& c) { return road_of<std::decay_t<decltype(c)>>(); },
                    command.value());
}

StopWatch::StopWatch(const asio::any_io_executor& executor, StopRoad road) {
  if (road == StopRoad::Listens) return;
  if (road == StopRoad::Ends) {
    std::array<struct sigaction, 3> before{};
    static_assert(std::size(kStopSignals) == before.size());
    struct sigaction action {};
    action.sa_handler = end_at_once;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < before.size(); ++i)
      ::sigaction(kStopSignals[i], &action, &before[i]);
    before_ = before;
    return;
  }
  signals_.emplace(executor);
  listen_for_stop(*signals_);
  listen();
}

StopWatch::~StopWatch() {
  if (before_) {
    for (std::size_t i = 0; i < before_->size(); ++i)
      ::sigaction(kStopSignals[i], &(*before_)[i], nullptr);
  }
  if (!signals_) return;
  {
    std::lock_guard hold(state_->lock);
    state_->closed = true;
  }
  std::error_code ignored;
  signals_->cancel(ignored);
}

void StopWatch::listen() {
  // The handler holds the state, which may outlive this object until the handler has run.
  signals_->async_wait([this, state = state_](const std::error_code& error, int) {
    if (error) return;
    std::function<void()> stop;
    {
      std::lock_guard hold(state->lock);
      if (state->closed) return;
      if (!state->stop) end_interrupted();
      state->raised = true;
      stop = state->stop;
      // A second signal repeats the request. Under the lock, so that the destructor waits
      // for it before it cancels the wait.
      listen();
    }
    stop();
  });
}

StopWatch::Hold StopWatch::hold(std::function<void()> stop) const {
  std::lock_guard hold(state_->lock);
  state_->stop = std::move(stop);
  return Hold(*this);
}

StopWatch::Hold::~Hold() {
  std::lock_guard hold(watch_.state_->lock);
  watch_.state_->stop = nullptr;
}

bool StopWatch::raised() const {
  std::lock_guard hold(state_->lock);
  return state_->raised;
}

}  // namespace jvr_cli
