/*
 * Downloads a torrent and reports on it until it finishes, fails, reaches its limit or is
 * interrupted. describe() supplies a running session and the torrent's description, the files
 * already there are checked, the torrent is added, and follow() then repeats a wait, a reading, a
 * report and a verdict from judge(). The blocking calls go to a worker, while the signal handler
 * and the loop share the Interrupts object. After describe() has succeeded, each return passes
 * through finish(), which puts the session away.
 */
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/this_coro.hpp>
#include <nlohmann/json.hpp>

#include "describe.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/torrents/commands.hpp"
#include "jvr_cli/torrents/turn.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_cli {
namespace {

using Clock = std::chrono::steady_clock;

void report(const jvr_torrent::Stats& stats, bool json) {
  if (json) {
    emit({{"event", "progress"},
          {"phase", phase_name(stats.phase)},
          {"downloaded", stats.progress},
          {"size", stats.total},
          {"speed", static_cast<std::uint64_t>(stats.down_speed)},
          {"peers", stats.peers},
          {"peers_seen", stats.peers_seen}});
    return;
  }
  // Each report overwrites the last on the console.
  char speed[32];
  // The console shows the speed divided by 1024, so 2048 prints as "2"; the JSON event carries it
  // undivided, cut to a whole number.
  std::snprintf(speed, sizeof speed, "%.0f", stats.down_speed / 1024);
  print_progress_err(std::string(phase_name(stats.phase)) + " " + std::to_string(stats.progress) +
                     " / " + std::to_string(stats.total) + "  " + speed + " KB/s  peers " +
                     std::to_string(stats.peers) + "/" + std::to_string(stats.peers_seen) +
                     "      ");
}

// No numbers given means no choice at all, which is passed on as nullopt and not as an empty list.
// {0, 2147483648} becomes {0, -1}.
std::optional<std::vector<int>> chosen(const std::vector<std::size_t>& files) {
  if (files.empty()) return std::nullopt;
  std::vector<int> out;
  // A number past every file's chooses nothing, as one past an int's range does.
  for (const std::size_t file : files)
    out.push_back(file > 0x7fffffff ? -1 : static_cast<int>(file));
  return out;
}

// Reads the numbers once a second until the torrent is done, fails, or the limit stops it.
asio::awaitable<std::expected<void, Failure>> follow(jvr_torrent::Torrents& torrents,
                                                     const std::string& id,
                                                     const std::filesystem::path& folder,
                                                     const Cmd::TorrentGet& command, bool json,
                                                     Interrupts& interrupts) {
  // The time limit counts from here, so the look-up of the file list isn't part of it.
  const Clock::time_point start = Clock::now();
  for (;;) {
    co_await interrupts.wait(std::chrono::seconds(1));
    // Not a success for the user: finish() replaces this result with Interrupted.
    if (interrupts.raised()) co_return std::expected<void, Failure>{};
    auto stats = co_await jvr_engine::rt::blocking([&] { return torrents.stats(id); });
    if (!stats) co_return std::unexpected(Failure::of(stats.error().text()));
    // Cut down to whole seconds: 2.9 s counts as 2 and doesn't reach a limit of 3.
    const auto elapsed = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
    // Reported before it is judged, so that the last reading is shown as well and a "done" event
    // has at least one "progress" event before it.
    report(*stats, json);
    const Turn turn = judge(*stats, elapsed, command.seconds);
    if (std::holds_alternative<Turn::Goes>(turn.value)) continue;
    if (const auto* failed = std::get_if<Turn::Failed>(&turn.value)) {
      // Leaves the progress line, which has no line end of its own, before the error is written.
      if (!json) print_err("\n");
      co_return std::unexpected(Failure::of(failed->message));
    }
    if (std::holds_alternative<Turn::Done>(turn.value)) {
      if (json) {
        emit({{"event", "done"}, {"path", folder.string()}, {"size", stats->total}});
      } else {
        print_err("\n");
        print("saved in " + folder.string() + "\n");
      }
      co_return std::expected<void, Failure>{};
    }
    // Goes, Failed and Done have been dealt with above, so Stopped is what the variant holds from
    // here on.
    const auto paused = co_await jvr_engine::rt::blocking([&] { return torrents.pause(id); });
    if (!paused) co_return std::unexpected(Failure::of(paused.error().text()));
    const std::uint64_t seconds = std::get<Turn::Stopped>(turn.value).seconds;
    if (json) {
      emit({{"event", "stopped"}, {"downloaded", stats->progress}, {"seconds", seconds}});
    } else {
      print_err("\n");
      print("stopped after " + std::to_string(seconds) + " s; " + std::to_string(stats->progress) +
            " bytes there\n");
    }
    co_return std::expected<void, Failure>{};
  }
}

}  // namespace

asio::awaitable<std::expected<void, Failure>> torrent_get(Cmd::TorrentGet command, bool json) {
  // Made before the session, so that a signal is already noted while the session starts.
  Interrupts interrupts(co_await asio::this_coro::executor);
  auto described = co_await describe(command.source, interrupts);
  if (!described) co_return std::unexpected(std::move(described.error()));
  PrivateSession& session = described->session;
  const jvr_torrent::Meta& meta = described->meta;

  // Checked before the torrent is added, so that a refusal comes before the engine is given the
  // folder.
  const auto existing = meta.existing_in(command.output);
  if (!existing.empty() && !command.use_existing) {
    co_return co_await finish(
        session,
        std::unexpected(
            Failure::of("files of the torrent are already there (" +
                        std::to_string(existing.size()) + ", first: " + existing.front().string() +
                        "); add --use-existing to use them, or choose another folder with -o")),
        interrupts);
  }
  const std::filesystem::path folder = meta.folder_in(command.output);
  // The closure refers to locals of this frame, which outlast it because the call is awaited here.
  auto id = co_await jvr_engine::rt::blocking([&] {
    return session.torrents().add(meta.bytes, folder, chosen(command.files), false, meta.peers);
  });
  if (!id)
    co_return co_await finish(session, std::unexpected(Failure::of(id.error().text())), interrupts);
  auto followed = co_await follow(session.torrents(), *id, folder, command, json, interrupts);
  co_return co_await finish(session, std::move(followed), interrupts);
}

}  // namespace jvr_cli
