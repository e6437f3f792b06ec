// A gallery job's front door: the two gallery-dl argument lists, the shared records and the
// start of its thread; its stop and progress; and what asks gallery-dl about an address.
#include <thread>

#include "gallery/run.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/gallery.hpp"
#include "jvr_tools/gallery_job.hpp"
#include "jvr_tools/workdir.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::gallery {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAgentOption = "user-agent=";

// The engine's agent as the download list carries it.
std::string agent_in(const proc::Args& args) {
  // Both spellings that lists_for can produce are understood: the pair "--user-agent", "X" and the
  // option value "user-agent=X". The pair wins when both are present.
  for (std::size_t i = 0; i < args.size(); ++i)
    if (args[i] == "--user-agent" && i + 1 < args.size()) return args[i + 1];
  for (const auto& arg : args)
    if (arg.size() > 10 && arg.starts_with(kAgentOption)) return arg.substr(kAgentOption.size());
  return default_agent();
}

// Must see the path before it is normalised: lexically_normal would fold "a/../b" into "b" and
// hide the "..".
bool segment_path(const fs::path& path) {
  for (const auto& part : path)
    if (part == "." || part == "..") return false;
  return true;
}

}  // namespace

std::string default_agent() {
  // The makers' site is named only where the build has one.
  const auto site = jvr_platform::makers_site();
  return "SkerryDownloadManager/1.0.10 " + (site ? "(+" + *site + ") " : std::string()) +
         "gallery-dl";
}

// Reduces the browser's arguments to those meant for gallery-dl. {"--referer", "R",
// "--user-agent", "U", "--cookies", "C"} returns {"--cookies", "C"} and sets agent to "U"; without
// an agent argument, agent keeps the value it came with.
proc::Args browser_args(const proc::Args& args, std::optional<std::string>& agent) {
  proc::Args out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--add-header" || arg == "--referer") {
      // Skips the option's value as well; left behind, it would stand as an argument of its own.
      ++i;
    } else if (arg == "--user-agent") {
      if (i + 1 < args.size()) agent = args[i + 1];
      ++i;
    } else if (arg == "--cookies") {
      out.push_back(arg);
      if (i + 1 < args.size()) out.push_back(args[++i]);
    } else {
      out.push_back(arg);
    }
  }
  return out;
}

// Builds the download list first and derives the listing from it, so both runs pick the same items
// from the same page. A limit of 5 adds "--range", "1-5"; a limit or speed that is absent or 0
// adds nothing.
proc::Result<Lists> lists_for(const Installed& program, const fs::path& folder,
                              const Options& options, const proc::Args& cookies) {
  Lists out;
  proc::Args head{"--directory", workdir::absolute(folder).string(), "--sleep", "1"};
  if (options.limit && *options.limit != 0)
    head.insert(head.end(), {"--range", "1-" + std::to_string(*options.limit)});
  if (options.speed && *options.speed != 0)
    head.insert(head.end(), {"--limit-rate", std::to_string(*options.speed)});
  const Accepts accepts = Accepts::of(program.version);
  std::optional<std::string> agent;
  proc::Args kept = browser_args(cookies, agent);
  const std::string ua = agent.value_or(default_agent());
  // Which spelling is used depends on what this version of gallery-dl accepts.
  if (accepts.user_agent) {
    kept.insert(kept.end(), {"--user-agent", ua});
  } else {
    kept.insert(kept.end(), {"-o", std::string(kAgentOption) + ua});
  }
  // Read back from the finished arguments, so the engine sends the same agent as gallery-dl.
  out.agent = agent_in(kept);
  out.download = head;
  out.download.insert(out.download.end(), kept.begin(), kept.end());
  out.engine = accepts.engine_fetch;
  // The two pacing options go, together with their values. "--range" stays, so the listing ends at
  // the same item as the download.
  for (std::size_t i = 0; i < out.download.size(); ++i) {
    const std::string& arg = out.download[i];
    if ((arg == "--sleep" || arg == "--limit-rate") && i + 1 < out.download.size()) {
      ++i;
      continue;
    }
    out.listing.push_back(arg);
  }
  // gallery-dl fills in the address and the path, divided by a tab. parse_line takes exactly this
  // form apart, so the two must change together.
  out.listing.insert(out.listing.end(), {"--print", "prepare-after:JVRG {_url}\t{_path}"});
  // The listing holds the download list's arguments except the pacing pairs, so this one pass
  // covers the folder, the cookies and the agent for both.
  for (const auto& arg : out.listing)
    if (!proc::safe(arg)) return std::unexpected(proc::ProcError(proc::ProcError::BadArgument{}));
  return out;
}

// Prepares everything that can fail early, then starts the thread. Bad arguments or a folder that
// can't be created are returned from here; later faults appear only in the job's progress.
proc::Result<GalleryJob> GalleryJob::start(const Installed& program, std::string_view page,
                                           const fs::path& folder, const Options& options,
                                           const proc::FromBrowser& browser,
                                           std::optional<streams::Engine> engine, OnFile on_file) {
  auto identity = browser.args(page);
  if (!identity) return std::unexpected(identity.error());
  auto lists = lists_for(program, folder, options, identity->args);
  if (!lists) return std::unexpected(lists.error());
  std::error_code ec;
  const fs::path at = workdir::absolute(folder);
  fs::create_directories(at, ec);
  if (ec) return std::unexpected(proc::ProcError(proc::ProcError::Start{"gallery-dl", ec}));
  // Comes before the lines that depend on engine: a gallery-dl without engine_fetch does the
  // downloading itself, so by_helper starts out true.
  if (!lists->engine) engine.reset();

  auto shared = std::make_shared<Shared>();
  auto process = std::make_shared<video::Slot>();
  // The speed limit has to be read here, because engine is moved into input further down.
  auto current = streams::Current::make(engine ? engine->options.speed_limit : std::nullopt);
  auto helper = std::make_shared<std::atomic<bool>>(!engine.has_value());

  RunInput input;
  if (engine) input.engine = ByEngine{std::move(*engine), lists->agent};
  input.program = program;
  input.page = std::string(page);
  input.folder = at;
  input.listing = std::move(lists->listing);
  input.download = std::move(lists->download);
  // Moved into the input so that it lasts as long as the thread's run.
  input.cookie_file = std::move(identity->file);
  input.shared = shared;
  input.process = process;
  input.current = current;
  input.by_helper = helper;
  input.on_file = std::move(on_file);
  // A job that throws, or gets no thread, ends its helper and fails.
  auto failed = [shared, process, current](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    video::end(*process);
    current->cancel();
    // The helper and the engine are ended before the lock is taken. A job already stopped stays
    // Stopped, so a fault during the wind-down isn't shown as a failure.
    std::lock_guard hold(shared->lock);
    if (!shared->value.state.is<video::State::Stopped>())
      shared->value.state.value = video::State::Failed{"the gallery job ended unexpectedly"};
  };
  // The thread is detached and shares ownership of its state, so it can go on after the GalleryJob
  // is gone.
  kiln_tasks::start_detached("gallery job", std::move(failed),
                             [input = std::move(input)]() mutable { run(input); });
  return GalleryJob(std::move(shared), std::move(process), std::move(current), std::move(helper));
}

// The state changes first, so a fault set off by the cancelling finds Stopped and leaves it. The
// lock is released before the engine and the helper are ended, and a job that is no longer running
// keeps its final state.
void GalleryJob::stop() const {
  {
    std::lock_guard hold(shared_->lock);
    if (shared_->value.state.is<video::State::Running>())
      shared_->value.state.value = video::State::Stopped{};
  }
  current_->cancel();
  video::end(*process_);
}

video::Progress GalleryJob::progress() const {
  video::Progress copy;
  {
    std::lock_guard hold(shared_->lock);
    copy = shared_->value;
  }
  // While the engine still has pieces running, a stopped job is reported as Running at speed 0.
  // Only the copy is altered, so once they end the caller sees Stopped.
  if (copy.state.is<video::State::Stopped>() && current_->pieces_running()) {
    copy.state.value = video::State::Running{};
    copy.speed = 0;
  }
  return copy;
}

std::vector<fs::path> GalleryJob::written() const {
  // The list is copied under the lock, as the job's thread shares it.
  std::lock_guard hold(shared_->lock);
  return shared_->saved_files;
}

proc::Result<bool> handles(const Installed& program, std::string_view address) {
  auto command = proc::gallery_dl(program, {"--extractor-info"}, address);
  if (!command) return std::unexpected(command.error());
  auto out = proc::output(std::move(*command), "gallery-dl", std::chrono::seconds(30));
  if (out) return true;
  if (const auto* failed = std::get_if<proc::ProcError::Failed>(&out.error().kind())) {
    if (failed->message.find("Unsupported URL") != std::string::npos ||
        failed->message.find("No suitable extractor found") != std::string::npos)
      return false;
  }
  return std::unexpected(out.error());
}

std::string name_of(const jvr_engine::url::Url& address) {
  std::optional<std::string> segment;
  std::string_view path = address.path();
  // Walks back over empty parts, so slashes at the end don't hide the last real one.
  while (!path.empty()) {
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!last.empty()) {
      std::string text = kiln_text::lossy_utf8(jvr_engine::url::percent_decode(last));
      // Runs after decoding, so an underscore written as "%5F" becomes a space too.
      std::ranges::replace(text, '_', ' ');
      segment = std::move(text);
      break;
    }
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  }
  std::string host = address.host().empty() ? "gallery" : address.host();
  while (host.starts_with("www."))
    host.erase(0, 4);
  return jvr_engine::naming::sanitize(segment ? host + " - " + *segment : host);
}

// Turns one line printed by the listing run into an address and a file path. Lines without the
// mark, with an address that is not http or https, or with a path outside the folder give nothing.
std::optional<std::pair<jvr_engine::url::Url, fs::path>> parse_line(std::string_view line,
                                                                    const fs::path& folder) {
  if (line.size() < 5 || !line.starts_with("JVRG ")) return std::nullopt;
  line.remove_prefix(5);
  // The first tab divides the line; later ones belong to the path.
  const auto tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  auto url = jvr_engine::url::Url::parse(kiln_text::trim_unicode(line.substr(0, tab)));
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty())
    return std::nullopt;
  std::string_view rest = line.substr(tab + 1);
  // Only line ends are cut, since a space at the end may be part of the file name.
  while (rest.ends_with('\r') || rest.ends_with('\n'))
    rest.remove_suffix(1);
  const fs::path listed(rest);
  // Only a plain path below the folder: no "." or ".." anywhere, compared part by part.
  if (!listed.is_absolute() || !segment_path(listed) || !listed.has_filename()) return std::nullopt;
  const fs::path path = listed.lexically_normal();
  fs::path top = folder.lexically_normal();
  // "/g/a/" would end in an empty part that matches nothing in the listed path, so the closing
  // slash is dropped.
  if (!top.has_filename()) top = top.parent_path();
  auto p = path.begin();
  // With top "/g/a", "/g/a/b/1.jpg" matches and leaves p at "b". "/g/ab/1.jpg" fails at "ab",
  // although a plain text prefix test would accept it.
  for (auto f = top.begin(); f != top.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return std::nullopt;
  // Nothing left after the folder means that the line names the folder itself, not a file in it.
  if (p == path.end()) return std::nullopt;
  return std::pair{std::move(*url), path};
}

}  // namespace jvr_tools::gallery
