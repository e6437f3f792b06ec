// The job's front door: the checks, the argument lists and the start of the job's thread.
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/naming/fit.hpp"
#include "jvr_tools/resolve/menu.hpp"
#include "jvr_tools/video.hpp"
#include "jvr_tools/video_attempt.hpp"
#include "jvr_tools/video_run.hpp"
#include "jvr_tools/workdir.hpp"
#include "kiln_tasks/thread.hpp"

namespace jvr_tools::video {
namespace {

void append(proc::Args& to, std::initializer_list<std::string_view> args) {
  for (std::string_view a : args)
    to.emplace_back(a);
}

void append(proc::Args& to, const proc::Args& args) {
  to.insert(to.end(), args.begin(), args.end());
}

// In yt-dlp's -o template a percent sign opens a field, so each one in the stem is doubled to
// stand for itself: "50% off" becomes "50%% off".
std::string doubled_percent(std::string_view stem) {
  std::string out;
  for (char c : stem) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::string effective_video_selector(std::string_view selector, bool ffmpeg) {
  return ffmpeg ? std::string(selector) : resolve::without_remuxing(selector);
}

}  // namespace

std::string debug_form(const State& state) {
  if (state.is<State::Running>()) return "Running";
  if (const auto* done = std::get_if<State::Done>(&state.value))
    return "Done(" + done->path.string() + ")";
  if (const auto* failed = std::get_if<State::Failed>(&state.value))
    return "Failed(" + failed->message + ")";
  return "Stopped";
}

// Takes the progress lock itself, so call it with that lock released.
void note(Locked& progress, std::string text) {
  std::lock_guard hold(progress.lock);
  progress.value.notes.emplace_back(std::chrono::system_clock::now(), std::move(text));
}

// Turns the stored base list into a run for subtitles alone: --skip-download leaves the video out,
// and embed is passed as false because such a run has no video to put them into.
proc::Args SubsRetry::args_for(const std::vector<std::string>& langs) const {
  proc::Args out = args;
  out.emplace_back("--skip-download");
  append(out, subtitle_args(Subs{langs, automatic, false}, ffmpeg));
  return out;
}

proc::Args cookie_args(Cookies choice, const proc::Args& args) {
  return choice == Cookies::With ? args : proc::without_cookies(args);
}

// An empty language list gives no arguments, so callers can append the result unconditionally. For
// en and de with ffmpeg, embed set and automatic off, it gives --sub-langs en,de --sub-format
// srt/best --convert-subs srt --embed-subs --ignore-errors.
proc::Args subtitle_args(const Subs& subs, bool ffmpeg) {
  proc::Args out;
  if (subs.langs.empty()) return out;
  std::string langs;
  // yt-dlp counts a live chat replay as a subtitle track, so a lone "all" has to leave it out by
  // name.
  if (subs.langs.size() == 1 && subs.langs[0] == "all") {
    langs = "all,-live_chat";
  } else {
    for (const auto& l : subs.langs) {
      if (!langs.empty()) langs += ',';
      langs += l;
    }
  }
  // When embedding, --write-subs is left out: --embed-subs makes yt-dlp fetch the subtitles on its
  // own, and both together would leave their files beside the video.
  if (subs.automatic) {
    out.emplace_back("--write-auto-subs");
  } else if (!(ffmpeg && subs.embed)) {
    out.emplace_back("--write-subs");
  }
  append(out, {"--sub-langs"});
  out.push_back(std::move(langs));
  if (ffmpeg) {
    append(out, {"--sub-format", "srt/best", "--convert-subs", "srt"});
    if (subs.embed) out.emplace_back("--embed-subs");
  } else {
    append(out, {"--sub-format", "srt/vtt/best"});
  }
  // Without this, one subtitle that fails to download would abort the video as well.
  out.emplace_back("--ignore-errors");
  return out;
}

// The lists must agree on output and cookies, and main and engine on the selector too. The subs
// list is the base that SubsRetry::args_for completes later, so it carries no languages yet and
// exists only for a video with languages asked for.
Lists lists_for(std::string_view selector, const std::string& output,
                std::optional<std::uint64_t> limit,
                const std::optional<std::filesystem::path>& ffmpeg, const Subs& subs,
                const proc::Args& cookies, bool engine_given) {
  Lists l;
  const auto conversion = resolve::audio_conversion(selector);
  const bool video = !conversion;
  l.engine_kept = video && engine_given;
  // An audio conversion's selector isn't handed to -f. "ba/b" takes the best audio-only format, or
  // else the best combined one, and -x below extracts the codec from it.
  const std::string effective =
      video ? effective_video_selector(selector, ffmpeg.has_value()) : std::string("ba/b");
  const bool wanted = video && !subs.langs.empty();
  if (wanted) l.subs.emplace();

  append(l.main, {"-f", effective});
  append(l.engine, {"-f", effective});
  for (proc::Args* list : {&l.main, &l.engine})
    append(*list, {"-o", output, "--no-playlist"});
  if (l.subs) append(*l.subs, {"-o", output, "--no-playlist"});
  // --print makes yt-dlp quiet, so --progress asks for the progress back, and --newline ends each
  // update with the line feed that Reader::read_all splits on.
  append(l.main, {"--newline", "--progress", "--continue", "--no-mtime"});
  append(l.main, {"--progress-template", kProgressTemplate});
  append(l.main, {"--print", kAfterMove, "--print", kFormat, "--print", kPostProcess});
  if (limit) append(l.main, {"--limit-rate", std::to_string(*limit)});
  if (video) append(l.main, subtitle_args(subs, ffmpeg.has_value()));
  if (conversion) {
    append(l.main, {"-x", "--audio-format", conversion->codec});
    append(l.engine, {"-x", "--audio-format", conversion->codec});
    if (conversion->quality) append(l.main, {"--audio-quality", *conversion->quality});
  }
  if (video && chapters() && ffmpeg) l.main.emplace_back("--embed-chapters");
  append(l.main, cookies);
  append(l.engine, cookies);
  if (l.subs) append(*l.subs, cookies);
  // A path such as /usr/local/bin/ffmpeg hands over /usr/local/bin. A bare program name has no
  // folder to give, and yt-dlp then searches PATH itself.
  if (ffmpeg && ffmpeg->has_parent_path()) {
    const std::string at = ffmpeg->parent_path().string();
    for (proc::Args* list : {&l.main, &l.engine})
      append(*list, {"--ffmpeg-location", at, "--merge-output-format", "mp4/mkv"});
    if (l.subs) append(*l.subs, {"--ffmpeg-location", at});
  }
  if (l.engine_kept) {
    l.main.emplace_back("--hls-prefer-native");
    l.engine.emplace_back("--hls-prefer-native");
  }
  return l;
}

// Whatever can be refused is refused before the thread starts, so an error returned here means no
// job exists. Later failures show up in the progress state instead.
proc::Result<VideoJob> VideoJob::start_with(
    const std::filesystem::path& program, std::string_view page, std::string_view selector,
    const std::filesystem::path& folder, std::string_view stem, std::optional<std::uint64_t> limit,
    const std::optional<std::filesystem::path>& ffmpeg, std::optional<std::uint64_t> expected,
    const proc::FromBrowser& browser, const Subs& subs, std::optional<Preloaded> preloaded,
    std::optional<streams::Engine> engine, OnFile on_file) {
  // The page travels in JobInput and not in the lists, so the loop over the lists below wouldn't
  // check it.
  if (!proc::safe(page)) return std::unexpected(proc::ProcError(proc::ProcError::BadArgument{}));
  // A lookup made for another selector is dropped, and the job goes on as if none had been given.
  if (preloaded && preloaded->selector != selector) preloaded.reset();
  const std::filesystem::path at = workdir::absolute(folder);
  if (!jvr_engine::naming::stem_fits(at, stem))
    return std::unexpected(proc::ProcError(proc::ProcError::PathTooLong{at / stem}));
  const std::string output = (at / (doubled_percent(stem) + ".%(ext)s")).string();

  auto identity = browser.args(page);
  if (!identity) return std::unexpected(identity.error());
  Lists lists =
      lists_for(selector, output, limit, ffmpeg, subs, identity->args, engine.has_value());
  for (const proc::Args* list : {lists.subs ? &*lists.subs : nullptr, &lists.main, &lists.engine}) {
    if (list == nullptr) continue;
    for (const auto& arg : *list)
      if (!proc::safe(arg)) return std::unexpected(proc::ProcError(proc::ProcError::BadArgument{}));
  }
  // By default yt-dlp skips its fixups for a file it finds already downloaded; "force" applies
  // them there too.
  if (lists.engine_kept) append(lists.main, {"--fixup", "force"});

  auto progress = std::make_shared<Locked>();
  if (const auto choice = proc::browser_cookies(); choice && !identity->file) {
    progress->value.notes.emplace_back(
        std::chrono::system_clock::now(),
        "Cookies read from " + choice->browser + " on this computer (Options → Sites Logins)");
  }
  auto process = std::make_shared<Slot>();
  // Made even without an engine, because progress() and stop() use it unconditionally. The speed
  // limit has to be read here, before the engine is moved into the input.
  auto current = streams::Current::make(engine ? engine->options.speed_limit : std::nullopt);

  JobInput input;
  input.expected = expected;
  if (engine) {
    input.by_engine =
        ByEngine{std::move(*engine), std::move(lists.engine), current, lists.engine_kept};
  }
  input.program = program;
  input.page = std::string(page);
  input.main = std::move(lists.main);
  input.cookies = std::move(identity->args);
  input.cookie_file = std::move(identity->file);
  if (lists.subs) {
    input.subs_retry = SubsRetry{std::move(*lists.subs), subs.automatic,
                                 subs.embed && ffmpeg.has_value(), ffmpeg.has_value()};
  }
  input.preloaded = std::move(preloaded);
  input.progress = progress;
  input.process = process;
  input.on_file = std::move(on_file);
  // A job that throws, or gets no thread, ends its helper and fails.
  auto failed = [process, progress,
                 engine_run = input.by_engine ? current : nullptr](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    end(*process);
    {
      std::lock_guard hold(progress->lock);
      // A stop by the user stands, even if the job then fails on its way out.
      if (!progress->value.state.is<State::Stopped>())
        progress->value.state.value = State::Failed{"the video job ended unexpectedly"};
    }
    if (engine_run) engine_run->cancel();
  };
  // The fault handler is built before this because it reads the input, which is moved into the
  // thread here. The thread owns the input from now on and shares progress, process and current
  // with the returned VideoJob.
  kiln_tasks::start_detached("video job", std::move(failed),
                             [input = std::move(input)]() mutable { supervise(input); });
  return VideoJob(std::move(process), std::move(progress), std::move(current));
}

Progress VideoJob::progress() const {
  Progress copy;
  {
    std::lock_guard hold(progress_->lock);
    copy = progress_->value;
  }
  // After stop() the engine's pieces may still be winding down. Until they have ended, the copy
  // says Running at speed 0, while the stored state stays Stopped.
  if (copy.state.is<State::Stopped>() && current_->pieces_running()) {
    copy.state.value = State::Running{};
    copy.speed = 0;
  }
  return copy;
}

std::optional<streams::Helper> VideoJob::helper() const {
  std::lock_guard hold(progress_->lock);
  return progress_->value.helper;
}

void VideoJob::stop() const {
  {
    // Stopped is set before the process is looked at. run() checks for it under the process lock
    // and keeps that lock until its child is in the slot, so it either starts nothing or leaves a
    // child for the kill below. The progress lock is released first because run() takes the two in
    // the opposite order.
    std::lock_guard hold(progress_->lock);
    progress_->value.state.value = State::Stopped{};
  }
  current_->cancel();
  std::lock_guard hold(process_->lock);
  if (process_->process) process_->process->kill();
}

}  // namespace jvr_tools::video
