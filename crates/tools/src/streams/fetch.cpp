// The chosen streams fetched by the transfer engine on the job's thread: a direct stream by an
// engine run with its unlocker, a stream in pieces by the piece downloader.
#include <asio/use_future.hpp>
#include <cassert>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

#include "jvr_engine/download/download.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_tools/list_pieces.hpp"
#include "jvr_tools/piece_download.hpp"
#include "jvr_tools/stream_fetch.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_tools::streams {
namespace {

namespace fs = std::filesystem;
namespace download = jvr_engine::download;
using namespace std::chrono_literals;
using Found = std::vector<std::optional<std::uint64_t>>;

// The pause between two looks at a run, and so also about how long a stop request can go
// unnoticed.
constexpr auto kSample = 200ms;

// Waiting for the runtime from one of its own workers would wait for ever.
template <class T>
std::future<T> spawn_on(jvr_engine::rt::Runtime& runtime, asio::awaitable<T> task) {
  assert(!runtime.context().get_executor().running_in_this_thread());
  // What the task throws is thrown again by the future's get, on the job's thread.
  return kiln_tasks::spawn_to(asio::make_strand(runtime.context()), std::move(task),
                              asio::use_future);
}

// A future's value must have a default; the piece download's end has none.
asio::awaitable<std::optional<pieces::Ended>> piece_task(pieces::Job job) {
  co_return co_await pieces::download(std::move(job));
}

// Where one stream stands within the whole job: the bytes of the streams ahead of it, and the sum
// of all streams if every size is known.
struct Figures {
  std::uint64_t before = 0;
  std::optional<std::uint64_t> total;
};

// Sizes of 100, unknown and 50 with index 2 give before = 100 and no total: an unknown size counts
// as nothing in before, but leaves the total empty rather than too small.
Figures figures(const std::vector<Stream>& streams, const Found& found, std::size_t index) {
  const auto all = sizes(streams, found);
  Figures out;
  std::uint64_t sum = 0;
  bool known = true;
  for (std::size_t j = 0; j < all.size(); ++j) {
    if (j < index) out.before += all[j].value_or(0);
    if (all[j]) {
      sum += *all[j];
    } else {
      known = false;
    }
  }
  if (known) out.total = sum;
  return out;
}

// Header names ignore case, so "User-Agent" and "user-agent" are the same.
bool is_agent(std::string_view name) {
  return kiln_text::ascii_lower(name) == "user-agent";
}

// Starts from a copy of the engine's options and replaces what belongs to this stream. The stream
// must be Kind::Plain, or std::get below throws; fetch sends no other kind here.
download::Options direct_options(const Stream& stream, const Engine& engine,
                                 const SharedLookUp& look_up, const Current& current) {
  download::Options options = engine.options;
  // Only an exact size goes to the unlocker; an estimate is held back.
  const auto size = stream.size_exact ? stream.size : std::nullopt;
  // The address already known goes in as the first answer, so yt-dlp is asked again only when the
  // run needs another one.
  options.unlocker = std::make_shared<StreamLink>(size, stream.format_id, look_up,
                                                  unlocked(stream.address, stream.headers, size));
  options.byte_cap = std::get<Kind::Plain>(stream.kind.value).chunk;
  options.speed_limit = current.limit();
  // An agent among the stream's own headers replaces the engine's, and the automatic choice is
  // turned off so that it stays.
  if (const auto agent =
          std::ranges::find_if(stream.headers, [](const auto& h) { return is_agent(h.first); });
      agent != stream.headers.end()) {
    options.user_agent = agent->second;
    options.auto_agent = false;
  }
  // What describes the captured page's own download never reaches a stream's run.
  options.browser_url.reset();
  options.post.reset();
  options.mark_hook = {};
  options.expected_size.reset();
  options.expected_type.reset();
  options.suggested_name.reset();
  options.title.reset();
  options.checksum.reset();
  return options;
}

// Starts a run from nothing. The request carries the page's address, not the stream's, which the
// run gets from the unlocker in its options.
download::Download fresh(const jvr_engine::url::Url& page, const Stream& stream,
                         download::Options options, jvr_engine::rt::Runtime& runtime) {
  download::Request request;
  request.url = page;
  request.dest = stream.path;
  request.names_file = true;
  return download::Download::start_with(runtime.executor(), std::move(request), std::move(options));
}

// The states in which the sampling loop in direct may stop.
bool end_state(download::RunState state) {
  return state == download::RunState::Complete || state == download::RunState::Failed ||
         state == download::RunState::Stopped;
}

// Fetches one plain stream: continues saved progress or starts afresh, reports on the run until it
// reaches an end state, then takes its result and turns both into a Fetched.
Fetched direct(const std::vector<Stream>& streams, std::size_t index, Found& found,
               const Engine& engine, const jvr_engine::url::Url& page, const SharedLookUp& look_up,
               Current& current, Report& report) {
  const Stream& stream = streams[index];
  download::Options options = direct_options(stream, engine, look_up, current);
  const fs::path state = jvr_engine::state::state_path(stream.path);
  std::optional<download::Download> run;
  std::error_code ec;
  if (fs::exists(state, ec)) {
    // The options are copied here because a failed resume still needs them for the fresh start
    // below.
    auto resumed = download::Download::resume(engine.runtime->executor(), state, {}, options);
    if (resumed) {
      run.emplace(std::move(*resumed));
    } else {
      report.note("Format " + stream.format_id + ": its saved progress can't be continued (" +
                  resumed.error().text() + "); starting it again");
      // The state and the partial file go together, so the new run meets neither of them.
      fs::remove(state, ec);
      fs::remove(jvr_engine::naming::part_path(stream.path), ec);
    }
  }
  if (!run) run.emplace(fresh(page, stream, std::move(options), *engine.runtime));
  current.set_fetch(run->cancel_source());

  std::uint64_t forwarded = 0;
  bool asked = false;
  download::Snapshot last = run->snapshot();
  while (true) {
    last = run->snapshot();
    for (const auto& event : last.events) {
      // A snapshot can repeat events already reported. The highest number forwarded is kept, so
      // each event is noted once.
      if (event.number <= forwarded) continue;
      report.note(event.text);
      forwarded = event.number;
    }
    // The size the run has learned takes the place of the listed one in the totals from here on.
    if (last.size) found[index] = last.size;
    const Figures f = figures(streams, found, index);
    double speed = 0;
    for (const auto& conn : last.conns)
      speed += static_cast<double>(conn.speed);
    View view{segments(sizes(streams, found), index, last.segments), last.conns, stream.address,
              last.server};
    // Progress covers the whole job: with 100 bytes in earlier streams and 20 of this one, 120 is
    // reported.
    report.progress(f.before + last.downloaded, f.total, speed, std::move(view));
    // Checked after the report, so the figures of the end state are shown too.
    if (end_state(last.state)) break;
    // Cancelling is asked for once, and the loop goes on until the run itself reaches an end
    // state.
    if (report.stopped() && !asked) {
      asked = true;
      current.cancel();
    }
    std::this_thread::sleep_for(kSample);
  }

  // Three outcomes: empty if waiting threw, an error if the run failed or was cancelled, or the
  // saved file.
  std::optional<download::RunResult> result;
  try {
    result = spawn_on(*engine.runtime, std::move(*run).wait()).get();
  } catch (...) {
    result.reset();
  }
  // Cleared on the way out, so a later cancel doesn't reach a run that is over.
  current.set_fetch(std::nullopt);

  const bool cancelled = result && !*result && result->error().is<download::Error::Cancelled>();
  if (last.state == download::RunState::Stopped) return {Fetched::Stopped{}};
  // A Complete snapshot is not enough: the result must also be there, hold no error and name the
  // expected file.
  if (last.state == download::RunState::Complete) {
    if (!result) return {Fetched::Failed{"the engine stopped"}};
    if (cancelled) return {Fetched::Stopped{}};
    if (!*result) return {Fetched::Failed{result->error().text()}};
    // "x/./a.mp4" is saved as "x/a.mp4": only another file is a failure.
    if ((*result)->path.lexically_normal() != stream.path.lexically_normal()) {
      return {Fetched::Failed{"the stream was saved as " + (*result)->path.string() +
                              " instead of " + stream.path.string()}};
    }
    // The saved file's real size replaces the estimate, so the offsets of the streams after it are
    // right.
    found[index] = (*result)->size;
    return {Fetched::Done{}};
  }
  // The last state is Failed here, so a missing result and a successful one both contradict it.
  if (!result || *result) return {Fetched::Failed{"the engine stopped"}};
  if (cancelled) return {Fetched::Stopped{}};
  return {Fetched::Failed{result->error().text()}};
}

void forward_notes(pieces::Shared& shared, const Stream& stream, Report& report) {
  for (auto& text : shared.take_notes())
    report.note("Format " + stream.format_id + ": " + text);
}

// Fetches one stream made of pieces: lists them, checks their number and size against the bounds,
// hands them to the piece downloader and reports until its future is ready.
Fetched in_pieces(const std::vector<Stream>& streams, std::size_t index, Found& found,
                  const Engine& engine, const SharedLookUp& look_up, Current& current,
                  Report& report) {
  const Stream& stream = streams[index];
  auto listed = spawn_on(*engine.runtime, list_pieces(stream, engine.options)).get();
  if (auto* message = std::get_if<std::string>(&listed)) return {Fetched::Failed{*message}};
  // The reason for needing a helper is passed up as it is, apart from Failed, so the caller can
  // tell the two.
  if (auto* reason = std::get_if<Helper>(&listed)) return {*reason};
  auto list = std::get<std::vector<pieces::Piece>>(std::move(listed));
  // Taken now, since the list is moved into the job below and the count is still needed for totals
  // and the last note.
  const std::size_t count = list.size();
  // yt-dlp's own estimate of the size plans the bytes of pieces listed without their ranges.
  if (auto beyond = pieces::beyond_bounds(
          count, pieces::planned_bytes(list).or_else([&] { return stream.size; })))
    return {Fetched::Failed{std::move(*beyond)}};

  // Copies of a stop_source share one state, so Current::cancel and the request_stop below stop
  // the same download.
  std::stop_source token;
  current.set_pieces(token);
  // The download fills this while the loop below reads it; both hold a share, so it lives as long
  // as either needs it.
  auto shared = std::make_shared<pieces::Shared>();
  pieces::Job job;
  job.pieces = std::move(list);
  job.target.value = pieces::Target::Joined{stream.path, stream.format_id};
  // The pieces go out under the program's own agent, never the one yt-dlp poses as.
  Headers headers;
  for (const auto& header : stream.headers)
    if (!is_agent(header.first)) headers.push_back(header);
  job.headers = header_map(headers);
  job.home = stream.address;
  job.options = engine.options;
  job.limiter = current.limiter();
  job.cancel = token.get_token();
  job.shared = shared;
  job.relist = relist_pieces(engine.runtime, engine.options, stream.format_id, look_up);
  auto task = spawn_on(*engine.runtime, piece_task(std::move(job)));

  bool asked = false;
  // The wait is also the pause between reports, and it ends early when the download does.
  while (task.wait_for(kSample) != std::future_status::ready) {
    forward_notes(*shared, stream, report);
    found[index] = shared->total(count, stream.size);
    const Figures f = figures(streams, found, index);
    double speed = 0;
    auto conns = shared->connections();
    for (const auto& conn : conns)
      speed += static_cast<double>(conn.speed);
    View view{segments(sizes(streams, found), index, shared->segments()), std::move(conns),
              stream.address, std::nullopt};
    report.progress(f.before + shared->downloaded(), f.total, speed, std::move(view));
    if (report.stopped() && !asked) {
      asked = true;
      token.request_stop();
    }
  }
  std::optional<pieces::Ended> ended;
  try {
    ended = task.get();
  } catch (...) {
    ended.reset();
  }
  // Once more after the end, for notes added since the last look.
  forward_notes(*shared, stream, report);
  current.set_pieces(std::nullopt);
  if (!ended) return {Fetched::Failed{"the pieces stopped on an internal error"}};
  if (const auto* done = std::get_if<pieces::Ended::Done>(&ended->value)) {
    found[index] = done->bytes;
    report.note("Format " + stream.format_id + ": " + std::to_string(count) +
                " pieces joined into " + stream.path.string());
    return {Fetched::Done{}};
  }
  if (std::holds_alternative<pieces::Ended::Stopped>(ended->value)) return {Fetched::Stopped{}};
  return {Fetched::Failed{std::get<pieces::Ended::Failed>(ended->value).message}};
}

}  // namespace

// The listed sizes, each replaced by the one found while fetching where there is one. found may be
// shorter than streams.
std::vector<std::optional<std::uint64_t>> sizes(const std::vector<Stream>& streams,
                                                const Found& found) {
  std::vector<std::optional<std::uint64_t>> out;
  for (std::size_t j = 0; j < streams.size(); ++j)
    out.push_back(j < found.size() && found[j] ? found[j] : streams[j].size);
  return out;
}

// Lays all streams end to end for display. Sizes 100, 50 and 30 with index 1 and one own segment
// {0, 20, 50} give {0, 100, 100}, {100, 120, 150} and {150, 150, 180}: done, under way and not
// begun. An unknown size takes no room, so the next stream starts at the same offset.
std::vector<download::SegmentView> segments(const std::vector<std::optional<std::uint64_t>>& sizes,
                                            std::size_t index,
                                            const std::vector<download::SegmentView>& own) {
  std::vector<download::SegmentView> out;
  std::uint64_t offset = 0;
  for (std::size_t j = 0; j < sizes.size(); ++j) {
    const std::uint64_t s = sizes[j].value_or(0);
    const std::uint64_t end = offset + s;
    if (j < index) {
      out.push_back({offset, end, end});
    } else if (j == index) {
      for (const auto& seg : own)
        out.push_back({seg.start + offset, seg.done + offset, seg.end + offset});
    } else if (s != 0) {
      out.push_back({offset, offset, end});
    }
    offset = end;
  }
  return out;
}

// Fetches the streams one after another, and the first that doesn't end in Done ends the job with
// its result. Files finished before that stay in place, and a later call with the same Current
// passes over them.
Fetched fetch(std::vector<Stream> streams, const Engine& engine, const jvr_engine::url::Url& page,
              const SharedLookUp& look_up, Current& current, Report& report) {
  Found found(streams.size());
  for (std::size_t index = 0; index < streams.size(); ++index) {
    if (report.stopped()) return {Fetched::Stopped{}};
    const Stream& stream = streams[index];
    std::error_code ec;
    const bool state = fs::exists(jvr_engine::state::state_path(stream.path), ec);
    // A state file means an unfinished run, so the check for a whole file is skipped and direct
    // may continue it.
    if (!state && fs::is_regular_file(stream.path, ec)) {
      // Done only when its size says so or this job saw it finish; anything else could be a
      // cut-off file of an earlier run and is fetched again.
      const auto length = fs::file_size(stream.path, ec);
      // An estimated size proves nothing even when it matches, so such a file counts as whole only
      // if this Current saw it finish.
      const bool whole =
          !ec && ((stream.size_exact && stream.size == length) || current.finished(stream.path));
      if (whole) {
        found[index] = length;
        continue;
      }
      fs::remove(stream.path, ec);
    }
    fs::create_directories(stream.path.parent_path(), ec);
    Fetched one = std::holds_alternative<Kind::Plain>(stream.kind.value)
                      ? direct(streams, index, found, engine, page, look_up, current, report)
                      : in_pieces(streams, index, found, engine, look_up, current, report);
    if (!std::holds_alternative<Fetched::Done>(one.value)) return one;
    // Only after Done, since finished() is later taken as proof that the file is whole.
    current.mark_finished(stream.path);
  }
  return {Fetched::Done{}};
}

}  // namespace jvr_tools::streams
