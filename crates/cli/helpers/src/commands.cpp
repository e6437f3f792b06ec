// The install subcommands and `gallery-get`: one installer call and its line, or one gallery
// job followed until it ends; the video and playlist subcommands are handed on.
#include "jvr_cli/helpers/commands.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "jvr_cli/download/opts.hpp"
#include "jvr_cli/helpers/video.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/gallery.hpp"
#include "jvr_tools/gallery_install.hpp"
#include "jvr_tools/gallery_job.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/installed.hpp"
#include "subcommands.hpp"

namespace jvr_cli {
namespace {

using Result = std::expected<void, Failure>;
using jvr_tools::Installed;
namespace download = jvr_engine::download;

constexpr std::string_view kAgent = "SkerryDownloadManager/1.0.10";

// Starts from the helpers' shared network options, so the installers differ from them only in the
// agent they send.
download::Options install_net(download::Proxy proxy) {
  download::Options options = jvr_tools::net(std::move(proxy));
  options.user_agent = std::string(kAgent);
  return options;
}

// The program a run of the tool would use now.
std::optional<Installed> in_use(const std::filesystem::path& tools, const std::string& tool) {
  // A name that is neither yt-dlp nor ffmpeg is taken as gallery-dl, here and in installer, so a
  // new tool needs its branch in both.
  if (tool == "yt-dlp") return jvr_tools::installed(tools);
  if (tool == "ffmpeg") return jvr_tools::ffmpeg::installed(tools);
  return jvr_tools::gallery::installed(tools);
}

// Every publisher is asked through the proxy.
asio::awaitable<std::expected<Installed, jvr_tools::Error>> installer(std::filesystem::path tools,
                                                                      std::string tool,
                                                                      download::Proxy proxy) {
  if (tool == "yt-dlp")
    co_return co_await jvr_tools::install_latest(tools, install_net(std::move(proxy)));
  if (tool == "ffmpeg")
    co_return co_await jvr_tools::ffmpeg::install_latest(tools, install_net(std::move(proxy)));
  co_return co_await jvr_tools::gallery::install_latest(tools, install_net(std::move(proxy)));
}

// The text reply tells a fresh install from one already present; the JSON object has the same
// three fields in both cases.
asio::awaitable<Result> install(std::string tool, download::Proxy proxy, bool json) {
  const auto tools = jvr_tools::tools_dir();
  if (!tools) co_return std::unexpected(Failure::of("no data folder"));
  // Read before the installer runs: afterwards the folder would show the new program, and the
  // comparison below could not tell whether anything had changed.
  const std::optional<Installed> before = in_use(*tools, tool);
  const auto result = co_await installer(*tools, tool, std::move(proxy));
  if (!result) co_return std::unexpected(Failure::of(result.error().text()));
  if (json) {
    nlohmann::json object = nlohmann::json::object();
    object["path"] = result->exe.string();
    object["tool"] = tool;
    object["version"] = result->version;
    emit(object);
  } else if (before && *before == *result) {
    // Nothing was fetched or checked: the program was already there.
    print(tool + " " + result->version +
          " is already installed, nothing downloaded: " + result->exe.string() + "\n");
  } else {
    print(tool + " " + result->version + " verified and installed: " + result->exe.string() + "\n");
  }
  co_return Result{};
}

// Follows the job on this thread until it ends; the job's own threads do the work.
jvr_tools::video::Progress follow(const jvr_tools::gallery::GalleryJob& job, bool json) {
  using namespace std::chrono_literals;
  // Blocks its thread between looks, so gallery_get runs it through rt::blocking instead of
  // calling it directly. Any state but Running ends the loop, and that last progress is returned
  // whole, with its state, notes and byte count.
  while (true) {
    auto progress = job.progress();
    if (!progress.state.is<jvr_tools::video::State::Running>()) return progress;
    if (!json) print_progress_err(std::to_string(progress.done) + " bytes so far");
    std::this_thread::sleep_for(500ms);
  }
}

// The program is chosen first, then asked whether it can read the address, and only then is a job
// started. `stop` is held by reference, so the caller must keep it alive until the coroutine ends.
asio::awaitable<Result> gallery_get(Cmd::GalleryGet command, download::Proxy proxy, bool json,
                                    const StopWatch& stop) {
  // Stays empty unless an adapter is named, which leaves the connections unbound. helper_net has
  // to come before `handles` and the job, since it reaches only helper commands built after it.
  std::optional<jvr_engine::net::Route> route;
  if (command.adapter) route = adapter_route(command.adapter);
  // Always 8 connections: the gallery's files are many and small.
  const download::Options options = helper_net(8, std::move(proxy), route);
  const auto tools = jvr_tools::tools_dir();
  if (!tools) co_return std::unexpected(Failure::of("no data folder"));
  std::optional<std::string> warning;
  // The warning is kept instead of printed at once, because its ending depends on what `installed`
  // finds next: with no usable program it becomes the failure itself, otherwise it says which
  // program stands in.
  if (const auto old = jvr_tools::gallery::chosen_too_old(*tools)) {
    warning = "your gallery-dl " + old->version + " (" + old->exe.string() +
              ") is too old: JVR needs " + std::string(jvr_tools::gallery::kOldest) + " or newer";
  }
  const auto program = jvr_tools::gallery::installed(*tools);
  if (!program) {
    co_return std::unexpected(
        Failure::of(warning ? *warning + "; run install-gallery-dl for JVR's own copy"
                            : std::string("gallery-dl is not installed: run install-gallery-dl")));
  }
  if (warning) {
    // A system program carries kSystemVersion in place of a version number, so its path is shown
    // instead.
    print_err(program->version == jvr_tools::kSystemVersion
                  ? *warning + ": using the system's, " + program->exe.string() + "\n"
                  : *warning + ": using JVR's own copy, " + program->version + "\n");
  }
  // By reference: GCC 12 copies a coroutine's closure of strings bitwise.
  const jvr_tools::Installed& chosen = *program;
  // Both references point into this coroutine's frame, which lives across the await, so the
  // worker's lambda may read them.
  const std::string& url = command.url;
  const auto handled = co_await jvr_engine::rt::blocking(
      [&chosen, &url] { return jvr_tools::gallery::handles(chosen, url); });
  // Two different refusals: an error means the question could not be answered, while a false value
  // is gallery-dl's own answer that it does not know the address.
  if (!handled) co_return std::unexpected(Failure::of(handled.error().message()));
  if (!*handled) co_return std::unexpected(Failure::of("gallery-dl can't read this address"));
  // The parsed address only names the folder below the output; the job itself is given the text as
  // typed.
  const auto address = jvr_engine::url::Url::parse(command.url);
  if (!address) co_return std::unexpected(Failure::of(jvr_engine::url::message(address.error())));
  const std::filesystem::path folder = command.output / jvr_tools::gallery::name_of(*address);

  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(2, 2);
  // The job downloads with the options built above, so its engine uses the same proxy and route as
  // the helper commands.
  auto job = jvr_tools::gallery::GalleryJob::start(
      *program, command.url, folder, jvr_tools::gallery::Options{command.limit, std::nullopt},
      jvr_tools::proc::FromBrowser{}, jvr_tools::streams::Engine{runtime, options});
  if (!job) co_return std::unexpected(Failure::of(job.error().message()));
  // The pointer aims at the job inside `job`, which must not be moved or reset while `stopping`
  // lives. `stopping` is declared later and so is destroyed first.
  const auto* running = &*job;
  const auto stopping = stop.hold([running] { running->stop(); });
  const auto ended = co_await jvr_engine::rt::blocking([&job, json] { return follow(*job, json); });
  if (!json) print_err("\n");
  // Notes are printed whatever the outcome, and under JSON too, but through print_err, apart from
  // the object that emit writes.
  for (const auto& [at, text] : ended.notes)
    print_err(text + "\n");
  // The job's own end is looked at before the stop: a job that finished although a stop was raised
  // still counts as saved, and one that failed still reports its message.
  if (const auto* done = std::get_if<jvr_tools::video::State::Done>(&ended.state.value)) {
    if (json) {
      nlohmann::json object = nlohmann::json::object();
      object["bytes"] = ended.done;
      object["folder"] = done->path.string();
      emit(object);
    } else {
      print("saved into " + done->path.string() + "\n");
    }
    co_return Result{};
  }
  if (const auto* failed = std::get_if<jvr_tools::video::State::Failed>(&ended.state.value))
    co_return std::unexpected(Failure::of(failed->message));
  // Neither done nor failed is left here. With a stop raised the reply is the one for work that
  // can go on later; without one the job ended early by itself.
  if (stop.raised()) co_return stopped_to_continue(json);
  co_return std::unexpected(Failure::of("stopped"));
}

// Holds no state, so one object can serve any number of runs.
class Commands final : public HelperCommands {
 public:
  // `command` is taken by value and stays in this frame, so the pointers from get_if hold until
  // the awaited subcommand ends.
  asio::awaitable<Result> run(Cmd command, download::Proxy proxy, bool json,
                              const StopWatch& stop) const override {
    if (command.get_if<Cmd::InstallYtdlp>())
      co_return co_await install("yt-dlp", std::move(proxy), json);
    if (command.get_if<Cmd::InstallFfmpeg>())
      co_return co_await install("ffmpeg", std::move(proxy), json);
    if (command.get_if<Cmd::InstallGalleryDl>())
      co_return co_await install("gallery-dl", std::move(proxy), json);
    if (const auto* c = command.get_if<Cmd::VideoInfo>())
      co_return co_await video_info(*c, std::move(proxy), json);
    if (const auto* c = command.get_if<Cmd::VideoGet>())
      co_return co_await video_get(*c, std::move(proxy), json, stop);
    if (const auto* c = command.get_if<Cmd::PlaylistInfo>())
      co_return co_await playlist_info(*c, std::move(proxy), json);
    if (const auto* c = command.get_if<Cmd::PlaylistGet>())
      co_return co_await playlist_get(*c, std::move(proxy), json, stop);
    // Dereferenced without a test: callers may pass only the subcommands handled here, and a new
    // one needs its own branch above this line.
    co_return co_await gallery_get(*command.get_if<Cmd::GalleryGet>(), std::move(proxy), json,
                                   stop);
  }
};

}  // namespace

std::shared_ptr<const HelperCommands> helper_commands() {
  return std::make_shared<const Commands>();
}

}  // namespace jvr_cli
