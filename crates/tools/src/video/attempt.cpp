// One try of a video job: the page's information, a stored copy of it for yt-dlp, the
// download run, the check of its file and a second request for refused subtitles.
#include <fcntl.h>
#include <unistd.h>

#include <asio/use_future.hpp>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/list_pieces.hpp"
#include "jvr_tools/pages.hpp"
#include "jvr_tools/resolve/info.hpp"
#include "jvr_tools/resolve/menu.hpp"
#include "jvr_tools/stream_fetch.hpp"
#include "jvr_tools/video_attempt.hpp"
#include "jvr_tools/video_files.hpp"
#include "jvr_tools/video_run.hpp"
#include "jvr_tools/workdir.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::video {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr std::string_view kUnendedLive =
    "the stream is live, still being recorded: only the part listed so far could be saved, so "
    "it is not downloaded; try again once it has ended";

struct LookedUp {
  Json info;
  bool without_cookies = false;
};

// Takes the record's lock itself, so the code here calls it with that lock free. The long steps of
// an attempt ask it between them.
bool is_stopped(Locked& progress) {
  std::lock_guard hold(progress.lock);
  return progress.value.state.is<State::Stopped>();
}

// Takes over a look-up begun before the attempt, or gives nothing, which makes the attempt look
// the page up itself. A failed, late or unreadable look-up is therefore not an error here, and
// neither is one whose menu has lost the choice made from it.
std::optional<LookedUp> from_preloaded(const Preloaded& preloaded, Locked& progress) {
  // Counted from the slot's creation and not from this call, so a look-up that has already run for
  // 180 s gets 10 s more.
  const auto deadline = preloaded.slot.created() + 190s;
  std::shared_ptr<const std::string> json;
  bool without = false;
  {
    auto info = preloaded.slot.info();
    while (info->state == Info::State::Pending) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline || is_stopped(progress)) return std::nullopt;
      // Waits in steps of at most 100 ms: a stop changes the progress record and doesn't wake this
      // wait, so the loop has to come round to see it.
      info.wait_until(std::min(deadline, now + 100ms));
    }
    if (info->state != Info::State::Ready || !info->json) return std::nullopt;
    // Shares ownership of the text, so it stays valid for the parsing below even if the slot lets
    // go of it meanwhile.
    json = info->json;
    without = info->without_cookies;
  }
  const auto video = resolve::parse(*json);
  if (!video) return std::nullopt;
  const auto menu = resolve::choices(*video, preloaded.flag);
  // Both the selector and the label must match one entry of the menu rebuilt from this text.
  // Otherwise the information doesn't belong to what was chosen, and a new look-up is needed.
  const bool listed = std::ranges::any_of(menu, [&](const resolve::Choice& c) {
    return c.format == preloaded.selector && c.label == preloaded.label;
  });
  if (!listed) return std::nullopt;
  Json value = Json::parse(*json, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return LookedUp{std::move(value), without};
}

struct LookUpFailure {
  std::string message;
  bool final = false;
};

std::expected<LookedUp, LookUpFailure> look_up(const std::filesystem::path& program,
                                               std::string_view page, const proc::Args& args) {
  proc::Args all{"-J", "--no-playlist", "--no-warnings"};
  all.insert(all.end(), args.begin(), args.end());
  auto got = proc::look_up(program, all, page);
  if (!got)
    return std::unexpected(LookUpFailure{got.error().message(), proc::bounded(got.error())});
  Json value = Json::parse(got->json, nullptr, false);
  if (value.is_discarded())
    return std::unexpected(LookUpFailure{"yt-dlp gave no video information"});
  return LookedUp{std::move(value), got->info.without_cookies};
}

// The information file, private to this user; removed when the attempt ends.
std::expected<proc::CookieFile, std::string> write_info(const Json& info) {
  const std::filesystem::path path = info_file();
  // With O_EXCL an existing file or link of that name makes the call fail instead of being written
  // through; mode 0600 keeps other users out from the first moment.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()).message());
  // Owns the path before anything is written, so the early returns below don't have to remove a
  // half-written file themselves.
  proc::CookieFile kept(path);
  // Text that isn't valid UTF-8 gets replacement characters; with the default handler dump would
  // throw.
  const std::string text = info.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t wrote = ::write(fd, rest.data(), rest.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // The message is made before the close, which can change errno.
      const auto error = std::error_code(errno, std::generic_category()).message();
      ::close(fd);
      return std::unexpected(error);
    }
    // A write may take just a part of the text; the loop goes on with what is left.
    rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // A write error can be reported as late as the close, so a failure here also counts as a file
  // that wasn't written.
  if (::close(fd) != 0)
    return std::unexpected(std::error_code(errno, std::generic_category()).message());
  return kept;
}

bool existing_file(const std::optional<std::filesystem::path>& path) {
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

// Gives the format ids at the start of the chosen text: "137+140 (1080p)" is cut at the first
// blank to "137+140" and split into "137" and "140". Missing or blank text gives an empty list.
std::vector<std::string> formats_of(const std::optional<std::string>& chosen) {
  std::vector<std::string> out;
  if (!chosen) return out;
  std::string_view word = kiln_text::trim_unicode(*chosen);
  word = word.substr(0, word.find_first_of(" \t"));
  if (word.empty()) return out;
  while (true) {
    const auto plus = word.find('+');
    out.emplace_back(word.substr(0, plus));
    if (plus == std::string_view::npos) break;
    word.remove_prefix(plus + 1);
  }
  return out;
}

// What the engine fetch reports lands in the job's progress record.
class Reporter final : public streams::Report {
 public:
  explicit Reporter(Locked& progress) : progress_(progress) {}
  void progress(std::uint64_t done, std::optional<std::uint64_t> total, double speed,
                streams::View view) override {
    // The four values are set under one hold of the lock, so a reader that takes it sees figures
    // of the same report.
    std::lock_guard hold(progress_.lock);
    progress_.value.done = done;
    progress_.value.total = total;
    progress_.value.speed = speed;
    progress_.value.view = std::move(view);
  }
  bool stopped() const override { return is_stopped(progress_); }
  void note(std::string text) override { video::note(progress_, std::move(text)); }

 private:
  Locked& progress_;
};

// The site marks the video as live now or still to come.
bool marked_live(const Json& info) {
  if (!info.is_object()) return false;
  if (const auto live = info.find("is_live");
      live != info.end() && live->is_boolean() && live->get<bool>())
    return true;
  const auto status = streams::text(info, "live_status");
  return status && (*status == "is_live" || *status == "is_upcoming");
}

// Whether a chosen format is an HLS playlist the server still adds pieces to; blocks the job's
// thread while the engine reads the playlists.
bool still_recorded(const Json& chosen, const streams::Engine& engine) {
  if (!engine.runtime || !chosen.is_object()) return false;
  std::vector<const Json*> formats;
  // A choice of separate video and audio lists its streams in requested_formats; a choice of one
  // stream is itself the format.
  if (const auto requested = chosen.find("requested_formats");
      requested != chosen.end() && requested->is_array() && !requested->empty()) {
    for (const Json& f : *requested)
      formats.push_back(&f);
  } else {
    formats.push_back(&chosen);
  }
  for (const Json* f : formats) {
    const std::string protocol = streams::protocol_of(*f);
    if (!protocol.starts_with("m3u8")) continue;
    const auto url = streams::text(*f, "url");
    if (!url) continue;
    auto address = jvr_engine::url::Url::parse(*url);
    if (!address) continue;
    streams::Stream stream;
    stream.address = std::move(*address);
    stream.headers = streams::headers_of(*f);
    stream.kind.value = streams::Kind::Hls{streams::text(*f, "extra_param_to_segment_url"),
                                           streams::text(*f, "extra_param_to_key_url")};
    // The coroutine runs on the engine's context while this thread waits in get(). The caller must
    // not be the sole thread running that context, or it would wait for itself.
    auto reading = kiln_tasks::spawn_to(asio::make_strand(engine.runtime->context()),
                                        streams::still_recorded(std::move(stream), engine.options),
                                        asio::use_future);
    bool unended = false;
    try {
      unended = reading.get();
    } catch (const std::exception&) {
      // A playlist that can't be read doesn't prove that the stream is live, so the error counts
      // as ended and the next format is looked at.
      unended = false;
    }
    if (unended) return true;
  }
  return false;
}

// A cheap test on the listed formats, without any request, that tells whether asking
// still_recorded can be worth it. Information without a formats list is treated as one format.
bool offers_hls(const Json& info) {
  if (!info.is_object()) return false;
  const auto hls = [](const Json& f) {
    return f.is_object() && streams::protocol_of(f).starts_with("m3u8");
  };
  const auto formats = info.find("formats");
  if (formats == info.end() || !formats->is_array()) return hls(info);
  return std::ranges::any_of(*formats, hls);
}

Attempted refused_live(bool rerouted) {
  // The last value marks the failure as final, the same field that attempt fills from a failed
  // look-up's final flag.
  return Attempted{Attempted::Failed{std::string(kUnendedLive), rerouted, true}};
}

// A fresh choice of one format: the page looked up again, rerouted, and chosen by yt-dlp.
streams::SharedLookUp refresh(const AttemptInput& input, proc::Args look_up_args,
                              proc::Args engine_args) {
  return std::make_shared<const streams::LookUp>(
      [program = input.program, page = input.page, look_up_args = std::move(look_up_args),
       engine_args = std::move(engine_args), unreachable = *input.unreachable,
       enabled = input.rerouting](const std::string& id) -> std::expected<Json, std::string> {
        auto looked = look_up(program, page, look_up_args);
        if (!looked) return std::unexpected(looked.error().message);
        // Changes the information in place, so it has to come before the file is written;
        // otherwise yt-dlp would choose from the servers found unreachable.
        moved(looked->info, unreachable, enabled);
        auto file = write_info(looked->info);
        if (!file) return std::unexpected("Cannot write the video information: " + file.error());
        auto chosen = choose(program, with_selector(engine_args, id), file->path());
        if (!chosen) return std::unexpected(chosen.error());
        // Looking up a missing key in a non-const object adds it as null. That is no array, so a
        // choice of one stream goes to the branch that takes the choice itself.
        const Json* requested = chosen->is_object() ? &(*chosen)["requested_formats"] : nullptr;
        std::vector<const Json*> candidates;
        if (requested && requested->is_array()) {
          for (const Json& f : *requested)
            candidates.push_back(&f);
        } else {
          candidates.push_back(&*chosen);
        }
        // The id has to match exactly: a different format could not continue the file already
        // begun.
        for (const Json* f : candidates)
          if (streams::text(*f, "format_id") == id) return *f;
        return std::unexpected("the page no longer offers format " + id);
      });
}

enum class Engined : std::uint8_t { Done, Helper };

// The chosen streams fetched by the engine; a result of the attempt when it ends there.
std::variant<Engined, Attempted> by_engine(const AttemptInput& input, Locked& progress,
                                           const proc::Args& look_up_args,
                                           const proc::Args& engine_args, ByEngine& engine,
                                           const std::filesystem::path& info, bool rerouted) {
  auto chosen = choose(input.program, engine_args, info);
  if (!chosen) return Attempted{Attempted::Failed{chosen.error(), rerouted}};
  if (is_stopped(progress)) return Attempted{Attempted::Stopped{}};
  // yt-dlp takes a playlist as it is listed when it starts for the whole stream, and a stream
  // marked live from where it stands now: neither is the whole recording.
  auto helper = [&](const streams::Helper& reason) -> std::variant<Engined, Attempted> {
    if (reason == streams::Helper::Live || still_recorded(*chosen, engine.engine))
      return refused_live(rerouted);
    if (is_stopped(progress)) return Attempted{Attempted::Stopped{}};
    note(progress, "yt-dlp downloads this video itself: " + reason.english());
    std::lock_guard hold(progress.lock);
    progress.value.helper = reason;
    return Engined::Helper;
  };
  // Here the engine serves just to recognise a live playlist. As yt-dlp does the download by
  // setting, no reason is noted or recorded.
  if (!engine.fetches) {
    if (still_recorded(*chosen, engine.engine)) return refused_live(rerouted);
    if (is_stopped(progress)) return Attempted{Attempted::Stopped{}};
    return Engined::Helper;
  }
  const auto folder = template_of(engine.args);
  if (!folder) return helper(streams::Helper::NoAddress);
  auto planned = streams::plan(*chosen, folder->first);
  if (auto* reason = std::get_if<streams::Helper>(&planned)) return helper(*reason);
  auto& plan = std::get<streams::Plan>(planned);
  const auto page = jvr_engine::url::Url::parse(input.page);
  if (!page) return Attempted{Attempted::Failed{"not a web address", rerouted}};
  {
    std::lock_guard hold(progress.lock);
    // Clears the reason left by an earlier try, since the engine takes this one.
    progress.value.helper.reset();
    std::uint64_t sum = 0;
    bool known = true;
    for (const auto& s : plan.streams) {
      if (s.size) {
        sum += *s.size;
      } else {
        known = false;
      }
    }
    // The sum counts only when the size of each stream is known. With 300 MB of video and an audio
    // stream of unknown size, a total of 300 MB would be too low, so the old total stays.
    if (known) progress.value.total = sum;
  }
  Reporter reporter(progress);
  const auto fetched =
      streams::fetch(std::move(plan.streams), engine.engine, *page,
                     refresh(input, look_up_args, engine_args), *engine.current, reporter);
  {
    std::lock_guard hold(progress.lock);
    // The fetch is over whatever its result, so no speed may remain on show; the connections are
    // marked finished only when it succeeded.
    progress.value.speed = 0;
    if (std::holds_alternative<streams::Fetched::Done>(fetched.value) && progress.value.view)
      for (auto& conn : progress.value.view->conns)
        conn.finish();
  }
  if (std::holds_alternative<streams::Fetched::Done>(fetched.value)) return Engined::Done;
  if (std::holds_alternative<streams::Fetched::Stopped>(fetched.value))
    return Attempted{Attempted::Stopped{}};
  if (const auto* failed = std::get_if<streams::Fetched::Failed>(&fetched.value))
    return Attempted{Attempted::Failed{failed->message, rerouted}};
  // Done, Stopped and Failed have been handled, so the value left is a reason to hand over.
  const auto& reason = std::get<streams::Helper>(fetched.value);
  // yt-dlp took it for a finished video: it would save what the playlist lists now and call
  // that the whole of it.
  if (reason == streams::Helper::Live) return refused_live(rerouted);
  return helper(reason);
}

}  // namespace

// Lets yt-dlp apply its own format rules to stored information and returns the result as JSON,
// without looking the page up again. Both by_engine and refresh rely on it, so the first fetch and
// a renewed address follow the same selection.
std::expected<Json, std::string> choose(const std::filesystem::path& program,
                                        const proc::Args& args, const std::filesystem::path& info) {
  proc::Args all = args;
  // The template prints the whole information as JSON on one line, and the prefix lets the loop
  // below tell that line from anything else yt-dlp prints.
  all.insert(all.end(), {"-O", "JVRJ %()j"});
  auto command = proc::ytdlp_info(program, all, info);
  if (!command) return std::unexpected(command.error().message());
  auto out = proc::output(std::move(*command), "yt-dlp", std::chrono::seconds(90));
  if (!out) return std::unexpected(out.error().message());
  std::string_view rest = *out;
  while (!rest.empty()) {
    const auto feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    // The prefix with its blank is five characters long, which is also where the JSON starts.
    if (line.size() < 5 || !line.starts_with("JVRJ ")) continue;
    Json value = Json::parse(line.substr(5), nullptr, false);
    // The first marked line decides: if it can't be parsed, later lines aren't tried and the call
    // ends in the error below.
    if (value.is_discarded()) break;
    return value;
  }
  return std::unexpected(std::string("yt-dlp gave no choice of formats"));
}

// The process id keeps two running programs apart and the counter keeps the calls within one
// apart: process 4242 gets jvr-video-4242-0.json and then jvr-video-4242-1.json. write_info needs
// this, as it refuses a name that exists.
std::filesystem::path info_file() {
  static std::atomic<unsigned long long> counter{0};
  return workdir::temp_dir() / ("jvr-video-" + std::to_string(::getpid()) + "-" +
                                std::to_string(counter.fetch_add(1)) + ".json");
}

std::string SubFailure::text() const {
  return kind == SubReasonKind::TooManyRequests ? "the site refused (too many requests)" : reason;
}

// Reads yt-dlp's warnings for refused subtitles. "Unable to download video subtitles for 'en':
// HTTP Error 429: Too Many Requests" gives the language "en", the reason "HTTP Error 429: Too Many
// Requests" and the kind TooManyRequests. Lines without the marker or the closing quote are
// skipped.
std::vector<SubFailure> subtitle_failures(const std::vector<std::string>& warnings) {
  constexpr std::string_view kMarker = "Unable to download video subtitles for '";
  std::vector<SubFailure> out;
  for (std::string_view line : warnings) {
    const auto at = line.find(kMarker);
    if (at == std::string_view::npos) continue;
    const auto from = at + kMarker.size();
    const auto close = line.find('\'', from);
    if (close == std::string_view::npos) continue;
    std::string lang(line.substr(from, close - from));
    std::string_view reason = line.substr(close + 1);
    while (reason.starts_with(':'))
      reason.remove_prefix(1);
    reason = kiln_text::trim_unicode(reason);
    // One entry per language: the first warning wins, so attempt can match the two tries by
    // language alone.
    if (std::ranges::any_of(out, [&](const SubFailure& f) { return f.lang == lang; })) continue;
    const bool many = reason.find("429") != std::string_view::npos ||
                      kiln_text::ascii_lower(reason).find("too many requests") != std::string::npos;
    out.push_back({std::move(lang), many ? SubReasonKind::TooManyRequests : SubReasonKind::Other,
                   std::string(reason)});
  }
  return out;
}

// Seconds to wait before the second request for subtitles, 20 unless the environment gives a plain
// number. "+5" gives 5 and "0" gives no wait, while "5s", an empty value or a number too large
// gives 20.
unsigned subs_retry_delay() {
  const char* value = std::getenv("JVR_SUBS_RETRY_SECS");
  std::string_view text = value ? value : "";
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 20;
  unsigned out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 20;
    // Tests before multiplying, as unsigned overflow would wrap silently. With 32 bits, 429496729
    // followed by 5 still passes and gives 4294967295; followed by 6 it exceeds the bound of
    // 429496728.
    if (out > (std::numeric_limits<unsigned>::max() - unsigned(c - '0')) / 10) return 20;
    out = out * 10 + unsigned(c - '0');
  }
  return out;
}

// Waits and tells whether to go on: false means the job was stopped. It sleeps in steps of 100 ms
// to notice that soon, and the last test catches a stop during the final step or with a wait of
// zero.
bool pause(unsigned seconds, Locked& progress) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (is_stopped(progress)) return false;
    std::this_thread::sleep_for(100ms);
  }
  return !is_stopped(progress);
}

// Runs the steps in order: information, rerouting, live test, engine fetch, yt-dlp run, check of
// the file, subtitles. no_cookies is read and written, so a refusal found in this attempt also
// governs the caller's next one; cookie_retry is only an answer. Once the file is found the result
// is Done, whatever happens to the subtitles.
Attempted attempt(const AttemptInput& input, Locked& progress, Slot& process,
                  std::optional<Preloaded> preloaded, bool& no_cookies, bool& cookie_retry) {
  cookie_retry = false;
  std::optional<LookedUp> found;
  if (preloaded) found = from_preloaded(*preloaded, progress);
  if (!found) {
    if (is_stopped(progress)) return {Attempted::Stopped{}};
    auto looked =
        look_up(input.program, input.page,
                cookie_args(no_cookies ? Cookies::Without : Cookies::With, input.look_up));
    if (!looked) return {Attempted::Failed{looked.error().message, false, looked.error().final}};
    found = std::move(*looked);
  }
  const bool youtube = youtube::is_youtube(input.page);
  if (found->without_cookies && !no_cookies) {
    // Set only for a YouTube page with cookies in the arguments. It has to be settled before the
    // arguments below are built, so that the download uses the same cookies as the look-up that
    // worked.
    no_cookies = youtube && proc::has_cookies(input.look_up);
    note(progress,
         "The site refused the look-up with the browser's cookies, or offered no format with "
         "them; looked the page up without them");
  }
  // True only if cookies were used on a YouTube page whose information doesn't need a signed-in
  // user: leaving them out is then a different try and not a repeat of the same one.
  cookie_retry = !no_cookies && proc::has_cookies(input.look_up) && youtube &&
                 !youtube::signed_in_only(found->info);
  const Cookies choice = no_cookies ? Cookies::Without : Cookies::With;
  const proc::Args download = cookie_args(choice, input.download);
  const proc::Args look_up_args = cookie_args(choice, input.look_up);
  // Rewrites the server addresses inside the information, so it must run before write_info: the
  // engine's choice and yt-dlp's run both read that file.
  const auto rerouting =
      moved(found->info, input.unreachable ? *input.unreachable : std::set<std::string>{},
            input.rerouting);
  for (const auto& [server, replacement] : rerouting.moves)
    note(progress, "The server " + server + " can't be reached; downloading from " + replacement);
  if (!rerouting.left_out.empty()) {
    std::string names;
    for (const auto& name : rerouting.left_out)
      names += (names.empty() ? "" : ", ") + name;
    note(progress, "Not served by the servers this computer can reach, so left out: " + names);
  }
  const bool rerouted = !rerouting.is_empty();
  if (marked_live(found->info)) return refused_live(rerouted);

  auto info = write_info(found->info);
  if (!info)
    return {Attempted::Failed{"Cannot write the video information: " + info.error(), rerouted}};

  bool engine_done = false;
  // Where yt-dlp fetches the streams itself, only a playlist can still be growing.
  if (input.by_engine && *input.by_engine &&
      ((*input.by_engine)->fetches || offers_hls(found->info))) {
    // Works on a copy so that a missing set can be replaced by an empty one, which refresh
    // dereferences. The empty set lives in this block, longer than the by_engine call that uses
    // it.
    AttemptInput with = input;
    std::set<std::string> none;
    if (!with.unreachable) with.unreachable = &none;
    ByEngine& engine = **input.by_engine;
    auto engined = by_engine(with, progress, look_up_args, cookie_args(choice, engine.args), engine,
                             info->path(), rerouted);
    if (auto* ended = std::get_if<Attempted>(&engined)) return std::move(*ended);
    engine_done = std::get<Engined>(engined) == Engined::Done;
  }

  Meter meter(input.expected && *input.expected != 0 ? input.expected : std::nullopt);
  // yt-dlp runs even after the engine has fetched the streams, to make the final file of them. It
  // gets no meter then, as the engine has already reported the download's progress.
  auto result =
      run(input.program, download, info->path(), progress, process, engine_done ? nullptr : &meter);
  if (auto* error = std::get_if<std::string>(&result)) return {Attempted::Failed{*error, rerouted}};
  if (std::holds_alternative<RunStopped>(result)) return {Attempted::Stopped{}};
  Ran ran = std::get<Ran>(std::move(result));
  const std::optional<std::string> formats = ran.chosen;

  std::filesystem::path file;
  // The path yt-dlp named counts only if a file is there. Otherwise the file is sought by the name
  // template, and only if that fails too does a successful run end as a failure.
  if (ran.succeeded() && existing_file(ran.saved)) {
    file = *ran.saved;
  } else if (ran.succeeded()) {
    auto by_name = saved_by_name(download);
    if (!by_name) {
      return {Attempted::Failed{ran.saved ? "yt-dlp said it saved the file, but it isn't there"
                                          : "yt-dlp didn't say where it saved the file",
                                rerouted}};
    }
    file = *by_name;
  } else if (ran.unfinished) {
    std::error_code ec;
    // The incomplete file is removed so that it can't be taken for a result or continued later; an
    // error in removing it is ignored. The format ids go back with the failure, so the caller
    // knows which ones didn't work.
    std::filesystem::remove(*ran.unfinished, ec);
    return {Attempted::FormatsFailed{ran.message, formats_of(ran.chosen)}};
  } else {
    return {Attempted::Failed{ran.message, rerouted}};
  }

  const auto first = subtitle_failures(ran.warnings);
  if (first.empty()) return {Attempted::Done{file, {}, formats}};
  for (const auto& f : first)
    note(progress, "Subtitles in " + f.lang + " couldn't be downloaded: " + f.text());
  // Starts as the full list, so a second run that fails leaves each language reported as missing.
  std::vector<SubFailure> still = first;
  if (input.subs_retry) {
    const unsigned delay = subs_retry_delay();
    note(progress, "Asking for the subtitles again in " + std::to_string(delay) + " s");
    // A stop from here on doesn't discard the saved video: the attempt ends as Done, without a
    // list of subtitle problems.
    if (!pause(delay, progress)) return {Attempted::Done{file, {}, formats}};
    std::vector<std::string> langs;
    for (const auto& f : first)
      langs.push_back(f.lang);
    auto again = run(input.program, cookie_args(choice, input.subs_retry->args_for(langs)),
                     info->path(), progress, process, nullptr);
    if (std::holds_alternative<RunStopped>(again)) return {Attempted::Done{file, {}, formats}};
    if (const auto* second = std::get_if<Ran>(&again); second && second->succeeded())
      still = subtitle_failures(second->warnings);
  }
  std::vector<SubProblem> problems;
  // Goes through the first try's failures and compares them with what is still missing. If "en"
  // and "de" were refused and the second run warns about "de" alone, "de" is listed with false,
  // while "en" is noted as arrived and listed with true only when subtitles were to be embedded.
  for (const auto& f : first) {
    const auto left = std::ranges::find(still, f.lang, &SubFailure::lang);
    const std::string name = sub_name(found->info, f.lang);
    // Too many requests is passed on without a text; other failures carry yt-dlp's own words.
    auto reason_of = [](const SubFailure& s) {
      return s.kind == SubReasonKind::TooManyRequests ? std::nullopt
                                                      : std::optional<std::string>(s.reason);
    };
    if (left != still.end()) {
      problems.push_back({f.lang, name, reason_of(*left), false});
    } else {
      note(progress, "Subtitles in " + f.lang + " came on the second try");
      if (input.subs_retry && input.subs_retry->embed)
        problems.push_back({f.lang, name, reason_of(f), true});
    }
  }
  return {Attempted::Done{file, std::move(problems), formats}};
}

}  // namespace jvr_tools::video
