// `playlist-info` and `playlist-get`: a listing read as it grows, and its videos downloaded one
// after another.
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "jvr_cli/helpers/video.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/installed.hpp"
#include "jvr_tools/playlist.hpp"
#include "jvr_tools/resolve/menu.hpp"
#include "jvr_tools/video_files.hpp"
#include "jvr_tools/workdir.hpp"
#include "subcommands.hpp"

namespace jvr_cli {
namespace {

namespace fs = std::filesystem;
namespace playlist = jvr_tools::playlist;
using ListResult = std::expected<void, Failure>;

// A count of 0 counts as 1; a range past the largest entry number ends there.
jvr_tools::proc::Result<playlist::Listing> start_listing(const VideoTools& tools,
                                                         const std::string& url, std::uint64_t from,
                                                         std::optional<std::uint64_t> count) {
  // Left empty without a count, which sets no upper end to the listing.
  std::optional<std::uint64_t> last;
  if (count) {
    // Raising 0 to 1 first keeps the subtraction from wrapping to the largest number. From 5 with
    // a count of 3 gives a span of 2 and a last entry of 7.
    const std::uint64_t span = std::max<std::uint64_t>(*count, 1) - 1;
    constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
    // Compares by subtracting, since from + span could itself overflow. With `from` one below the
    // limit and a span of 4, the sum would wrap to a small number; the test catches it and the
    // range ends at the limit.
    last = from > kLast - span ? kLast : from + span;
  }
  return playlist::Listing::start(tools.ytdlp.exe, url, jvr_tools::proc::FromBrowser{}, from, last);
}

// Pads by bytes and leaves longer text uncut: "42" at width 6 gets four spaces, while a
// seven-digit number pushes its line to the right.
std::string right_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

void show_entry(const playlist::Entry& entry, bool json) {
  // JSON has no infinity or NaN, so a duration that is not finite is written as null, like a
  // missing one.
  const bool timed = entry.duration && std::isfinite(*entry.duration);
  if (json) {
    nlohmann::json object = nlohmann::json::object();
    object["index"] = entry.index;
    object["title"] = entry.title;
    object["url"] = entry.address;
    object["duration"] = timed ? nlohmann::json(*entry.duration) : nlohmann::json(nullptr);
    object["unavailable"] = entry.unavailable;
    emit(object);
    return;
  }
  print_line(right_aligned(std::to_string(entry.index), 6) + "  " +
             right_aligned(entry.duration ? playlist::clock(*entry.duration) : "--:--", 8) + "  " +
             entry.title + "  " + entry.address + (entry.unavailable ? "  (unavailable)" : ""));
}

// The name the k-th entry of a title takes: its own for every run of the same command, so that a
// run again finds what the entry saved or left.
std::string occurrence_name(const std::string& title, std::size_t k, const std::string& ext) {
  // The suffix is added after sanitizing. The third entry titled Intro has k = 2 and becomes
  // "Intro (2).mp4".
  const std::string stem = jvr_engine::naming::sanitize(title);
  return (k == 0 ? stem : stem + " (" + std::to_string(k) + ")") + "." + ext;
}

}  // namespace

asio::awaitable<ListResult> playlist_info(Cmd::PlaylistInfo command,
                                          jvr_engine::download::Proxy proxy, bool json) {
  using namespace std::chrono_literals;
  // yt-dlp lists the playlist through the proxy.
  helper_net(1, std::move(proxy), std::nullopt);
  auto tools = video_tools();
  if (!tools) co_return std::unexpected(std::move(tools.error()));
  auto listing = start_listing(*tools, command.url, command.from, command.count);
  if (!listing) co_return std::unexpected(Failure::of(listing.error().message()));
  // The number of entries already printed, and so the position from which the next look reads;
  // each entry is shown once.
  std::size_t shown = 0;
  playlist::Progress progress;
  do {
    co_await jvr_engine::rt::sleep_for(300ms);
    // Progress is read before the entries. Once it says done, the read that follows picks up the
    // tail; in the other order, entries added between the two reads would be lost when the loop
    // ends.
    progress = listing->progress();
    for (const auto& entry : listing->entries_from(shown)) {
      show_entry(entry, json);
      ++shown;
    }
  } while (!progress.done);
  // Entries listed before the error have already been printed; only the closing summary is left
  // out.
  if (progress.error) co_return std::unexpected(Failure::of(*progress.error));
  if (json) {
    nlohmann::json object = nlohmann::json::object();
    object["title"] = progress.title ? nlohmann::json(*progress.title) : nlohmann::json(nullptr);
    object["listed"] = progress.listed;
    object["total"] = progress.total ? nlohmann::json(*progress.total) : nlohmann::json(nullptr);
    object["capped"] = progress.capped;
    emit(object);
  } else {
    // Goes out through print_line_err, apart from the entry lines, for example "Mix: 40 listed of
    // 120".
    print_line_err(progress.title.value_or("the list") + ": " + std::to_string(progress.listed) +
                   " listed" +
                   (progress.total ? " of " + std::to_string(*progress.total) : std::string()) +
                   (progress.capped ? " (the most kept)" : ""));
  }
  co_return ListResult{};
}

asio::awaitable<ListResult> playlist_get(Cmd::PlaylistGet command,
                                         jvr_engine::download::Proxy proxy, bool json,
                                         const StopWatch& stop) {
  using namespace std::chrono_literals;
  namespace video = jvr_tools::video;
  // Called before the listing starts, because only helper commands built afterwards get this
  // proxy. The same options later drive each job's downloads.
  const jvr_engine::download::Options options =
      helper_net(command.connections, std::move(proxy), std::nullopt);
  auto tools = video_tools();
  if (!tools) co_return std::unexpected(std::move(tools.error()));
  // May be empty without ending the command; the jobs are then started with no ffmpeg path.
  const auto ffmpeg = jvr_tools::ffmpeg::installed(tools->folder);
  auto listing = start_listing(*tools, command.url, command.from, command.count);
  if (!listing) co_return std::unexpected(Failure::of(listing.error().message()));
  while (!listing->progress().done)
    co_await jvr_engine::rt::sleep_for(300ms);
  const playlist::Progress listed = listing->progress();
  if (listed.error) co_return std::unexpected(Failure::of(*listed.error));
  std::vector<playlist::Entry> entries = listing->entries_from(0);
  // Unavailable entries go before counting, so 10 listed with 2 unavailable run from [1/8] to
  // [8/8]. The JSON events carry the entry's own index instead.
  std::erase_if(entries, [](const playlist::Entry& entry) { return entry.unavailable; });
  const std::size_t n = entries.size();

  const fs::path folder = jvr_tools::workdir::absolute(
      command.output / jvr_engine::naming::sanitize(listed.title.value_or("playlist")));
  // With an error code the call reports failure instead of throwing, and a folder that already
  // exists is no error, which a repeated run depends on.
  std::error_code made;
  fs::create_directories(folder, made);
  if (made) co_return std::unexpected(Failure::of(made.message()));
  const std::string ext = jvr_tools::resolve::mp3_quality(command.format) ? "mp3" : "mp4";

  // One runtime serves all the jobs, which run one at a time.
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(2, 2);
  std::size_t failures = 0;
  // Counts how often each title has come up. The count rises before the check for saved entries,
  // so an entry skipped as saved still uses up its number and later ones of that title keep
  // theirs.
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 1; i <= n; ++i) {
    const playlist::Entry& entry = entries[i - 1];
    const std::string at = "[" + std::to_string(i) + "/" + std::to_string(n) + "] ";
    const std::string name = occurrence_name(entry.title, seen[entry.title]++, ext);
    // A run of the same command after a stop goes on from there: what was saved stays saved.
    const auto tell_saved = [&](const fs::path& path) {
      if (json) {
        emit(nlohmann::json{{"event", "done"}, {"index", entry.index}, {"path", path.string()}});
      } else {
        print_line(at + "saved " + path.string());
      }
    };
    // Only what the folder's record says an earlier run saved is saved; a file of the name it
    // does not name is the user's, and the entry takes the next free name.
    const auto destination = video::place(folder, name, entry.address, true);
    // Ends the whole command, as does a job that can't start; only a job that started and then
    // failed is counted while the loop goes on.
    if (!destination) co_return std::unexpected(Failure::of(message(destination.error())));
    if (destination->own == video::Own::Saved) {
      tell_saved(destination->path);
      continue;
    }
    // Taken from the placed path, not from `name`, because the place may be another free name. The
    // extension is dropped, as the job is given only a stem.
    std::string stem = destination->path.stem().string();
    if (stem.empty()) stem = "video";
    auto job = video::VideoJob::start_with(
        tools->ytdlp.exe, entry.address, command.format, folder, stem, std::nullopt,
        ffmpeg ? std::optional(ffmpeg->exe) : std::nullopt, std::nullopt,
        jvr_tools::proc::FromBrowser{}, video::Subs{}, std::nullopt,
        jvr_tools::streams::Engine{runtime, options});
    if (!job) co_return std::unexpected(Failure::of(job.error().message()));
    // The job and its stop handler belong to this turn of the loop. The handler is declared after
    // the job and so is destroyed before it, while the pointer is still valid.
    const auto* running = &*job;
    const auto stopping = stop.hold([running] { running->stop(); });
    video::Progress progress;
    do {
      co_await jvr_engine::rt::sleep_for(500ms);
      progress = job->progress();
    } while (progress.state.is<video::State::Running>());
    // The entries after it are left for the same command to go on with.
    if (stop.raised()) co_return stopped_to_continue(json);
    // A raised stop has already returned, so from here any state but Done counts as a failed
    // video.
    if (const auto* done = std::get_if<video::State::Done>(&progress.state.value)) {
      // Settles the path the job reports, which is also the one told to the user, under the same
      // folder, name and address that were given to `place`.
      video::settle(folder, name, entry.address, done->path, true);
      tell_saved(done->path);
      continue;
    }
    // Gives the entry's place up and goes on with the next, so one bad video does not cost the
    // rest.
    video::give_up(folder, name, entry.address);
    ++failures;
    const std::string words = state_words(progress.state);
    if (json) {
      emit(nlohmann::json{{"event", "failed"}, {"index", entry.index}, {"error", words}});
    } else {
      print_line(at + "failed: " + entry.title + " (" + words + ")");
    }
  }
  // Reached only after every entry has had its turn; a single failure still fails the command, as
  // "1 of 8 videos failed". With no entries the loop never runs and the command succeeds.
  if (failures > 0) {
    co_return std::unexpected(
        Failure::of(std::to_string(failures) + " of " + std::to_string(n) + " videos failed"));
  }
  co_return ListResult{};
}

}  // namespace jvr_cli
