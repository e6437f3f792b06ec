#include "jvr_cli/download/watch.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "jvr_cli/download/sampling.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/output/lines.hpp"
#include "jvr_cli/run/stop_signals.hpp"
#include "jvr_engine/download/events.hpp"
#include "jvr_engine/state/resume_state.hpp"

namespace jvr_cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kEvery = std::chrono::milliseconds(500);

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A run that gives up what is on disk says so on standard error, as notes go; the number of the
// last event looked at.
std::uint64_t note_new_events(const jvr_engine::download::Snapshot& snapshot, std::uint64_t seen) {
  for (const auto& event : snapshot.events) {
    if (event.number <= seen) continue;
    seen = event.number;
    if (event.text.starts_with(jvr_engine::download::kStartingOver))
      print_err("\nnote: " + event.text + "\n");
  }
  return seen;
}

}  // namespace

asio::awaitable<std::expected<void, Failure>> watch(jvr_engine::download::Download download,
                                                    bool json) {
  using namespace asio::experimental::awaitable_operators;
  const Clock::time_point start = Clock::now();
  SpeedMeter meter(start);
  auto executor = co_await asio::this_coro::executor;
  // Ctrl+C and the other stop signals are this loop's only while it runs; before it, and after
  // it when nobody asked to stop, they end the program. Once a stop was asked for, more stop
  // signals only repeat it until the command ends: a signal sent to the whole process group
  // reaches this program twice, once straight and once handed on by the launcher.
  std::optional<asio::signal_set> interrupts(std::in_place, executor);
  listen_for_stop(*interrupts);
  bool stop_asked = false;
  {
    std::uint64_t events_seen = 0;
    asio::steady_timer ticker(executor);
    Clock::time_point next = start;
    for (;;) {
      // The run's end wakes the loop as well, so that the command says so at once.
      ticker.expires_at(next);
      // The waits that lose the race are cancelled; an error code, not an exception, says so.
      std::error_code tick_cancelled;
      std::error_code interrupt_cancelled;
      auto ticking = ticker.async_wait(asio::redirect_error(asio::use_awaitable, tick_cancelled));
      auto interrupted =
          interrupts->async_wait(asio::redirect_error(asio::use_awaitable, interrupt_cancelled));
      auto ending = download.ended();
      auto woke = co_await (std::move(ticking) || std::move(interrupted) || std::move(ending));
      if (woke.index() == 1) {
        stop_asked = true;
        download.cancel();
        if (!json) print(kPausing);
      } else if (woke.index() == 0) {
        next += kEvery;
      }
      const jvr_engine::download::Snapshot snapshot = download.snapshot();
      events_seen = note_new_events(snapshot, events_seen);
      const double speed = meter.sample(Clock::now(), snapshot.downloaded,
                                        snapshot.state != jvr_engine::download::RunState::Starting);
      const Progress progress = progress_of(snapshot, static_cast<std::uint64_t>(speed));
      if (json) {
        emit(progress_object(progress));
      } else {
        print_progress(progress_line(progress));
      }
      if (woke.index() == 2 || !still_running(snapshot.state)) break;
    }
  }
  if (!stop_asked) interrupts.reset();
  if (!json) print("\n");

  const std::optional<std::filesystem::path> destination = download.snapshot().path;
  auto result = co_await std::move(download).wait();
  if (result) {
    const double seconds = seconds_since(start);
    if (json) {
      emit(done_object(*result, seconds));
    } else {
      print(saved_line(*result, seconds));
    }
    co_return std::expected<void, Failure>();
  }
  if (!result.error().is<jvr_engine::download::Error::Cancelled>()) {
    co_return std::unexpected(Failure::of(result.error().text()));
  }
  std::error_code error;
  std::optional<std::filesystem::path> state;
  if (destination) state = jvr_engine::state::state_path(*destination);
  // A run of unknown size, or one stream after ranges were refused, keeps no state file: there
  // is nothing to resume then.
  const bool resumable = state && std::filesystem::exists(*state, error);
  if (json) {
    emit(paused_object(resumable ? state : std::nullopt));
  } else if (resumable) {
    print(paused_lines(*state));
  } else if (state) {
    print(kCannotResume);
  }
  co_return std::expected<void, Failure>();
}

}  // namespace jvr_cli
