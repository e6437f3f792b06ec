// `video-info` and `video-get`, and the routines the playlist and gallery subcommands share.
#include "jvr_cli/helpers/video.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "jvr_cli/download/opts.hpp"
#include "jvr_cli/helpers/share.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/output/lines.hpp"
#include "jvr_cli/run/values.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/installed.hpp"
#include "jvr_tools/resolve/menu.hpp"
#include "jvr_tools/video_files.hpp"
#include "jvr_tools/workdir.hpp"
#include "subcommands.hpp"

namespace jvr_cli {
namespace {

namespace fs = std::filesystem;
namespace resolve = jvr_tools::resolve;
namespace video = jvr_tools::video;
using VideoResult = std::expected<void, Failure>;

// An empty optional becomes JSON null, so the key stays in the object and a reader can tell "not
// known" from a value of 0.
template <class T>
nlohmann::json or_null(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Cuts blanks at both ends: for " en " first is 1 and last is 2, so substr(1, 2) gives "en". Text
// of blanks alone has no first character to keep and comes back empty before the subtraction is
// reached.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

// Changes A to Z and leaves other bytes alone, so the result doesn't depend on the locale and
// UTF-8 letters beyond ASCII pass through whole.
std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// One line of the list, ending in the -f argument that picks this choice. The size is in decimal
// megabytes with the fraction dropped: 12,900,000 bytes show as "12 MB", and anything under a
// million as "0 MB". An unknown size leaves the column out.
std::string choice_line(const resolve::Choice& choice) {
  std::string size;
  if (choice.size) {
    size = std::string("  ") + (choice.approx ? "~" : "") +
           std::to_string(*choice.size / 1'000'000) + " MB";
  }
  return "  " + choice.label + size + "    -f \"" + choice.format + "\"";
}

// With json the whole answer is one object, with nothing printed beside it. As text the title and
// the lists go through print_line, while the remarks about the page go to the error output, so
// they don't mix with the list.
void show_video(const resolve::Video& found,
                const std::optional<jvr_tools::declared::Declared>& declared, bool ffmpeg,
                bool json) {
  const auto choices = resolve::choices(found, ffmpeg);
  const auto subtitles = resolve::sub_choices(found, "en");
  if (json) {
    nlohmann::json listed = nlohmann::json::array();
    for (const auto& choice : choices) {
      listed.push_back({{"label", choice.label},
                        {"format", choice.format},
                        {"size", or_null(choice.size)},
                        {"approx", choice.approx},
                        {"height", or_null(choice.height)},
                        {"fps", or_null(choice.fps)},
                        {"codec", or_null(choice.codec)},
                        {"range", or_null(choice.range)}});
    }
    nlohmann::json subs = nlohmann::json::array();
    for (const auto& sub : subtitles)
      subs.push_back({{"code", sub.code}, {"name", sub.name}, {"automatic", sub.automatic}});
    nlohmann::json object = nlohmann::json::object();
    object["title"] = found.title;
    object["choices"] = std::move(listed);
    object["subtitles"] = std::move(subs);
    // JSON carries the bare flag, and the sentence with the install advice belongs to the text
    // form below.
    object["needs_js_runtime"] = found.js_runtime_needed;
    object["declared"] = declared ? nlohmann::json(declared->address) : nlohmann::json(nullptr);
    emit(object);
    return;
  }
  if (found.js_runtime_needed) print_err(js_runtime_note() + "\n");
  if (declared) print_err("the page declares its video: " + declared->address + "\n");
  // The title, labels and names are the site's: each stays one line.
  print_line(found.title);
  for (const auto& choice : choices)
    print_line(choice_line(choice));
  // The heading is left out when there is nothing to list under it.
  if (!subtitles.empty()) {
    print_line("subtitles:");
    for (const auto& sub : subtitles)
      print_line("  " + sub.name + "    --subs " + sub.code +
                 (sub.automatic ? "  --auto-subs" : ""));
  }
}

// Bytes per second as a whole number: the fraction dropped, nothing below 0.
std::uint64_t whole_speed(double speed) {
  // Written as "not above 0" so that NaN is caught too: a NaN compares false with everything, and
  // converting one to an integer is undefined.
  if (!(speed > 0)) return 0;
  // As a double this constant is 2^64 itself, one more than the largest 64-bit value. A speed at
  // or above it, infinity included, can't be converted, so it is capped here before the cast.
  if (speed >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(speed);
}

// The two forms use different units: JSON gives whole bytes per second, text gives units of 1024
// bytes, rounded. A speed of 1536 is 1536 in JSON and round(1.5), so 2 KB/s, as text.
void show_progress(const video::Progress& progress, bool json) {
  if (json) {
    nlohmann::json object = nlohmann::json::object();
    object["event"] = "progress";
    object["downloaded"] = progress.done;
    object["size"] = or_null(progress.total);
    object["speed"] = whole_speed(progress.speed);
    emit(object);
    return;
  }
  // A speed that is NaN, infinite or not above 0 shows as 0, since the cast to an integer below
  // needs a finite number.
  const double kb =
      progress.speed > 0 && std::isfinite(progress.speed) ? std::round(progress.speed / 1024) : 0;
  print_progress_err(std::to_string(progress.done) + " / " +
                     (progress.total ? std::to_string(*progress.total) : std::string("?")) + "  " +
                     std::to_string(static_cast<std::uint64_t>(kb)) + " KB/s      ");
}

// The job's notes not told yet: why it retried, what it chose instead, what it refused.
void show_notes(const video::Progress& progress, std::size_t& told, bool json) {
  // The caller keeps told between calls, and it counts the notes already shown. With told at 2 and
  // three notes, notes[2] is printed and told ends at 3, so the next call doesn't repeat it. This
  // relies on notes being added at the end and not removed.
  for (; told < progress.notes.size(); ++told) {
    const std::string& text = progress.notes[told].second;
    if (json) {
      nlohmann::json object = nlohmann::json::object();
      object["event"] = "note";
      object["text"] = text;
      emit(object);
    } else {
      print_err("\n" + text + "\n");
    }
  }
}

// Turns the job's problems into the form the output code takes, in the same order. A problem
// without a reason gets the sentence about too many requests, so the reason is filled in for text
// and JSON alike.
std::vector<SubtitleProblem> problems_of(const std::vector<video::SubProblem>& problems) {
  std::vector<SubtitleProblem> out;
  for (const auto& problem : problems) {
    out.push_back({problem.lang, problem.name,
                   problem.reason.value_or("the site refused (too many requests)"), problem.late});
  }
  return out;
}

// The last output of a download that succeeded, subtitle problems included: they are reported
// beside the saved files and don't make the command fail.
void show_saved(const fs::path& path, const video::Progress& progress, bool json) {
  const auto problems = problems_of(progress.sub_problems);
  if (json) {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : progress.files)
      files.push_back(file.string());
    nlohmann::json object = nlohmann::json::object();
    object["event"] = "done";
    object["path"] = path.string();
    object["subtitles"] = std::move(files);
    object["subtitle_problems"] = subtitle_problem_values(problems);
    emit(object);
    return;
  }
  // Ends the progress text on the error output before the saved lines are printed.
  print_err("\n");
  std::string text = "saved " + path.string() + "\n";
  for (const auto& file : progress.files)
    text += "saved " + file.string() + "\n";
  for (const auto& problem : problems) {
    // With beside set the subtitles did arrive, so the line says where they are and leaves the
    // reason out. Otherwise the reason is the part the user needs.
    text += problem.beside ? "subtitles in " + problem.name + " (" + problem.code +
                                 ") came on a second try: beside the video, not in it\n"
                           : "subtitles in " + problem.name + " (" + problem.code +
                                 ") couldn't be downloaded: " + problem.reason + "\n";
  }
  print(text);
}

}  // namespace

asio::awaitable<jvr_tools::proc::Result<LookedPage>> look_up_page(
    const std::shared_ptr<jvr_engine::rt::Runtime>& runtime, const fs::path& program,
    const std::string& page, const jvr_engine::download::Options& options) {
  // The work runs through blocking, and its lambda refers to this local and to the reference
  // parameters instead of copying them. They must stay alive until the co_await ends, so callers
  // await this coroutine at once, with arguments that outlive it.
  const jvr_tools::streams::Engine engine{runtime, options};
  co_return co_await jvr_engine::rt::blocking(
      [&program, &page, &engine]() -> jvr_tools::proc::Result<LookedPage> {
        // The command line never takes cookies from a browser.
        auto found =
            jvr_tools::declared::look_up(program, page, jvr_tools::proc::FromBrowser{}, engine);
        if (!found) return std::unexpected(found.error());
        // The first part is either a list or a single video, which callers tell apart with get_if.
        // The second is the declared video, if the page has one.
        return LookedPage{std::move(std::get<0>(*found)), std::move(std::get<1>(*found))};
      });
}

// Builds the options and also publishes them to the helper programs, so it must run before the
// first yt-dlp call of a command. A later call replaces what an earlier one shared.
jvr_engine::download::Options helper_net(std::uint32_t connections,
                                         jvr_engine::download::Proxy proxy,
                                         std::optional<jvr_engine::net::Route> route) {
  jvr_engine::download::Options options = opts(connections);
  options.proxy = std::move(proxy);
  // Without a route a default one is set and shared, which takes the place of an adapter chosen by
  // an earlier call.
  options.route = route.value_or(jvr_engine::net::Route{});
  // Comes after the proxy and route are filled in, because sharing reads the options as they stand
  // at this moment.
  share_with_helpers(options);
  return options;
}

std::string js_runtime_note() {
  const std::string note =
      "YouTube needs a JavaScript runtime to list its video qualities: install Node.js or Deno, "
      "then look it up again";
  const auto site = jvr_platform::makers_site();
  return site ? note + " (" + *site + "/help/video.html#javascript-runtime)" : note;
}

// Reads the comma-separated --subs value. " en, none,ALL" gives "en" and "all": "none" and empty
// pieces add nothing, but they don't cancel the other languages. Repeated codes are kept as often
// as they are given.
video::Subs subs_arg(std::string_view subs, bool automatic, bool embed) {
  video::Subs out;
  out.automatic = automatic;
  out.embed = embed;
  std::size_t start = 0;
  // The bound includes size() so that a trailing comma leads to one last, empty piece, which is
  // skipped. For "en" comma is 2 and start becomes 3, which ends the loop.
  while (start <= subs.size()) {
    // A missing comma is npos, and npos + 1 would wrap round to 0 and start the loop over. Taking
    // the smaller of it and the length prevents that.
    const std::size_t comma = std::min(subs.find(',', start), subs.size());
    std::string piece = trimmed(subs.substr(start, comma - start));
    // Moves on before the continue below, or a skipped piece would be read again without end.
    start = comma + 1;
    const std::string lower = lower_ascii(piece);
    if (piece.empty() || lower == "none") continue;
    // "all" is a keyword and is stored in lower case however it was typed. A language code keeps
    // the user's spelling.
    out.langs.push_back(lower == "all" ? lower : std::move(piece));
  }
  return out;
}

std::expected<VideoTools, Failure> video_tools() {
  const auto tools = jvr_tools::tools_dir();
  if (!tools) return std::unexpected(Failure::of("no data folder"));
  auto ytdlp = jvr_tools::installed(*tools);
  if (!ytdlp) return std::unexpected(Failure::of("yt-dlp is not installed (install-ytdlp)"));
  return VideoTools{*tools, std::move(*ytdlp)};
}

// Meant for a job that has ended: whatever isn't Failed gets the sentence about stopping, and that
// would include a state that is still Running.
std::string state_words(const video::State& state) {
  if (const auto* failed = std::get_if<video::State::Failed>(&state.value)) return failed->message;
  return "the video's download stopped before it was complete";
}

// Prints the line itself and returns the Interrupted failure, so the caller has just to pass the
// result on.
std::unexpected<Failure> stopped_to_continue(bool json) {
  if (json) {
    emit(nlohmann::json{{"event", "stopped"}});
  } else {
    print_err("\n");
    print(kStoppedToContinue);
  }
  return std::unexpected(Failure(Interrupted{}));
}

// Checks that yt-dlp is there, shares the network choices, looks the page up and prints what it
// found. A list of videos is a valid answer here, with a pointer to playlist-info, while video_get
// treats it as a failure.
asio::awaitable<VideoResult> video_info(Cmd::VideoInfo command, jvr_engine::download::Proxy proxy,
                                        bool json) {
  auto tools = video_tools();
  if (!tools) co_return std::unexpected(std::move(tools.error()));
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(2, 2);
  // Must come before the lookup, because yt-dlp takes its proxy from what is shared here. No
  // adapter is passed, so the default route is used.
  const jvr_engine::download::Options options = helper_net(1, std::move(proxy), std::nullopt);
  auto found = co_await look_up_page(runtime, tools->ytdlp.exe, command.url, options);
  if (!found) co_return std::unexpected(Failure::of(found.error().message()));
  if (const auto* list = std::get_if<resolve::List>(&found->first)) {
    if (json) {
      nlohmann::json object = nlohmann::json::object();
      object["list"] = list->title;
      object["total"] = or_null(list->count);
      emit(object);
    } else {
      print_line(list->title + ": a list of videos" +
                 (list->count ? ", " + std::to_string(*list->count) + " videos" : std::string()) +
                 "; see playlist-info");
    }
    co_return VideoResult{};
  }
  const bool ffmpeg = jvr_tools::ffmpeg::installed(tools->folder).has_value();
  show_video(std::get<resolve::Video>(found->first), found->second, ffmpeg, json);
  co_return VideoResult{};
}

// Looks the page up, settles the file's name and place, then starts a job and reports on it twice
// a second until it ends. The end decides what happens to the place taken for the file: settled
// when done, given up on failure, kept when a stop signal ended the job.
asio::awaitable<VideoResult> video_get(Cmd::VideoGet command, jvr_engine::download::Proxy proxy,
                                       bool json, const StopWatch& stop) {
  using namespace std::chrono_literals;
  std::optional<jvr_engine::net::Route> route;
  if (command.adapter) route = adapter_route(command.adapter);
  const jvr_engine::download::Options options =
      helper_net(command.connections, std::move(proxy), route);
  const video::Subs subs = subs_arg(command.subs, command.auto_subs, command.embed_subs);
  auto tools = video_tools();
  if (!tools) co_return std::unexpected(std::move(tools.error()));
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(2, 2);
  auto found = co_await look_up_page(runtime, tools->ytdlp.exe, command.url, options);
  if (!found) co_return std::unexpected(Failure::of(found.error().message()));
  if (const auto* list = std::get_if<resolve::List>(&found->first)) {
    co_return std::unexpected(
        Failure::of("yt-dlp failed: the address is a list of videos (" + list->title + ")"));
  }
  // Both names refer into found, which therefore has to stay unmoved while they are in use.
  const auto& page = std::get<resolve::Video>(found->first);
  const auto& declared = found->second;
  if (page.js_runtime_needed) print_err(js_runtime_note() + "\n");
  if (declared) print_err("the page declares its video: " + declared->address + "\n");
  // A declared video is fetched as the page itself would be: the console reads no browser.
  const std::string address = declared ? declared->address : command.url;

  // An audio conversion gives the file its codec as extension, so a codec of "mp3" makes
  // "Title.mp3". Without a conversion the name ends in "mp4".
  const auto conversion = resolve::audio_conversion(command.format);
  const std::string name =
      jvr_engine::naming::sanitize(page.title) + "." + (conversion ? conversion->codec : "mp4");
  // The folder as the engine and yt-dlp name the files they save in it.
  const fs::path folder = jvr_tools::workdir::absolute(command.output);
  std::error_code made;
  // A folder that already exists is no error, so made is set just when the folder can't be had.
  fs::create_directories(folder, made);
  if (made) co_return std::unexpected(Failure::of(made.message()));
  // A run of its own that was cut off is continued; a file of the name it did not make is the
  // user's, and this run takes the next free name.
  const auto destination = video::place(folder, name, command.url, false);
  if (!destination) co_return std::unexpected(Failure::of(message(destination.error())));
  // The job takes a name without extension. It comes from the place given, not from the title,
  // because the place may carry another free name. Only the last suffix goes: "a.b.mp4" gives
  // "a.b".
  std::string stem = destination->path.stem().string();
  if (stem.empty()) stem = "video";
  // ffmpeg is optional here: without it the job is started with no program path for it, and the
  // command goes on.
  const auto ffmpeg = jvr_tools::ffmpeg::installed(tools->folder);

  auto job =
      video::VideoJob::start_with(tools->ytdlp.exe, address, command.format, folder, stem,
                                  std::nullopt, ffmpeg ? std::optional(ffmpeg->exe) : std::nullopt,
                                  std::nullopt, jvr_tools::proc::FromBrowser{}, subs, std::nullopt,
                                  jvr_tools::streams::Engine{runtime, options});
  if (!job) co_return std::unexpected(Failure::of(job.error().message()));
  const auto* running = &*job;
  // The callback holds a bare pointer into job. So job must not be moved from here on, and
  // stopping is declared after it in order to be destroyed first.
  const auto stopping = stop.hold([running] { running->stop(); });
  video::Progress progress;
  std::size_t told = 0;
  // Sleeps first and then takes the state, so the last pass shows the ended job's final notes and
  // figures, and the code below decides on that same snapshot. The end may be noticed up to half a
  // second late.
  do {
    co_await jvr_engine::rt::sleep_for(500ms);
    progress = job->progress();
    show_notes(progress, told, json);
    show_progress(progress, json);
  } while (progress.state.is<video::State::Running>());

  // Tested before the stop signal, so a signal that comes when the file is already complete still
  // reports it as saved.
  if (const auto* done = std::get_if<video::State::Done>(&progress.state.value)) {
    // Saved, the file is the user's like any other: a run again saves a copy of its own.
    video::settle(folder, name, command.url, done->path, false);
    show_saved(done->path, progress, json);
    co_return VideoResult{};
  }
  if (const auto* failed = std::get_if<video::State::Failed>(&progress.state.value)) {
    // Uses the folder, name and address that were given to place. The address is the one the user
    // typed, not the declared one, and the calls have to agree on it.
    video::give_up(folder, name, command.url);
    // A path that is too long gets a sentence naming the path, in place of the job's own message.
    if (const auto path = video::too_long(failed->message)) {
      co_return std::unexpected(
          Failure::of("the path is too long for this system with the files saved beside it: " +
                      path->string()));
    }
    co_return std::unexpected(Failure::of(state_words(progress.state)));
  }
  // Returns without give_up, so what was started stays for the next run to continue. A job that
  // stopped without a signal is given up below.
  if (stop.raised()) co_return stopped_to_continue(json);
  video::give_up(folder, name, command.url);
  co_return std::unexpected(Failure::of(state_words(progress.state)));
}

}  // namespace jvr_cli
