// The first-use offer of the video helpers: three rows that say what they are, then the task
// that fetches the missing ones on the runtime and the meter and line that follow it.
#include "skerrydownloadmanager/helpers/offer.hpp"

#include <asio/strand.hpp>

#include <array>
#include <chrono>
#include <cmath>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/install.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/spawn.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/grow.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/icons/icon.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/meter.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::helpers {
namespace {

using palette::Role;
using namespace std::chrono_literals;
namespace body = dialogs::body;

// Shows the first-use offer and, once accepted, fetches the missing helpers in the background
// while the window follows along. Each frame goes through show, which sizes the window and lets
// body draw it and return an answer; a start answer makes a new job and spawns the fetch coroutine
// on the runtime. The coroutine and the window meet in the job: results and the current step sit
// behind a mutex, byte counts in atomics. Closing the window doesn't stop a fetch, because the
// coroutine holds its own shares of the job.
constexpr std::string_view kWindow = "helpers";
// Three parts of the window can grow independently, so each stores its growth under its own key;
// show adds the three up for the height.
constexpr std::string_view kBannerKey = "helpers-banner";
constexpr std::string_view kErrorKey = "helpers-error";
constexpr std::string_view kAdviceKey = "helpers-advice";
constexpr float kRight = 504;
// Used both as the line step when wrapping and as the growth for each extra line, so the room made
// matches the text drawn.
constexpr float kGrowLine = 16;

struct Feature {
  icons::Icon icon;
  std::string_view heading;
  std::string_view text;
};

// Row i is drawn at 96 + 72 * i and the part below starts at 312, which is 96 + 72 * 3. A fourth
// entry would land on the meter and advice unless that offset and the window's height change with
// it.
constexpr std::array<Feature, 3> kFeatures{{
    {icons::Icon::helper_video, "yt-dlp: finds the video",
     "Reads a page and lists every quality the site offers, up to 4K, from YouTube, Vimeo and "
     "over a thousand other sites."},
    {icons::Icon::helper_merge, "ffmpeg: joins picture and sound",
     "Sites send their best quality as separate video and audio. ffmpeg puts them together "
     "into one file that plays anywhere."},
    {icons::Icon::helper_checked, "Free, official and checked",
     "Both are open source. JVR gets them from their official releases with its own "
     "downloader and checks each file before it runs: yt-dlp against its signature, ffmpeg "
     "against its published checksum. About 100 MB, once."},
}};

// Gives the received share of the current helper, 0.25 for 25 of 100 bytes. A total of zero, as at
// the start of each helper, gives 0 instead of a division by zero.
float fraction_of(const jvr_tools::Progress& progress) {
  const std::uint64_t total = progress.total.load();
  if (total == 0) return 0;
  return float(double(progress.received.load()) / double(total));
}

// One awaited install per branch: GCC 12 miscompiles co_await inside a conditional expression.
asio::awaitable<std::expected<jvr_tools::Installed, jvr_tools::Error>> install_one(
    std::filesystem::path dir, bool ffmpeg, jvr_engine::download::Options options,
    std::shared_ptr<jvr_tools::Progress> progress) {
  if (ffmpeg) co_return co_await jvr_tools::ffmpeg::install_latest(dir, options, progress);
  co_return co_await jvr_tools::install_latest(dir, options, progress);
}

// Runs the installs one at a time and stops at the first failure, keeping what was installed
// before it. The parameters are values, so they live in the coroutine's frame after start has
// returned. An empty list goes straight to done.
asio::awaitable<void> fetch(std::filesystem::path dir, std::vector<std::string> missing, Job job,
                            jvr_engine::download::Options options, tk::RepaintHandle repaint) {
  const std::size_t total = missing.size();
  for (std::size_t i = 0; i < total; ++i) {
    const std::string& name = missing[i];
    // The counters are cleared before the new name is published, so the window can't show the next
    // helper with the previous one's finished count.
    job.progress->received = 0;
    job.progress->total = 0;
    {
      // The inner block frees the mutex before the co_await below. Held across it, the lock would
      // block the window for the whole download, and the coroutine might resume on a thread that
      // doesn't own it.
      std::lock_guard hold(job.shared->lock);
      job.shared->state.current = State::Current{name, i + 1, total};
    }
    repaint.request();
    auto got = co_await install_one(dir, name == "ffmpeg", options, job.progress);
    std::lock_guard hold(job.shared->lock);
    if (got) {
      job.shared->state.ready.emplace_back(name, got->version);
      // Needs no repaint of its own: the next round, or the end of the function, asks for one.
      continue;
    }
    jvr_crash::logs::logger("skerrydownloadmanager::app")
        .warn("helper download failed: {}: {}", name, got.error().text());
    job.shared->state.failed =
        State::Failed{name, errors::tools(got.error()), errors::tools_advice(got.error(), name)};
    // Leaving the loop also releases this round's lock, which the block below takes again;
    // std::mutex can't be locked twice by one thread.
    break;
  }
  {
    // Reached after success and failure alike. The window reads done as the end of the job, so it
    // is set last, together with clearing the current step.
    std::lock_guard hold(job.shared->lock);
    job.shared->state.current.reset();
    job.shared->state.done = true;
  }
  repaint.request();
}

}  // namespace

Helpers Helpers::make() {
  Helpers h;
  h.dir = jvr_tools::tools_dir();
  return h;
}

std::optional<Helpers> Helpers::worth_asking() {
  Helpers h = make();
  // Without a folder there is nowhere to install to, so nothing is offered. One missing helper is
  // enough to ask.
  if (!h.dir) return std::nullopt;
  if (jvr_tools::installed(*h.dir) && jvr_tools::ffmpeg::installed(*h.dir)) return std::nullopt;
  return h;
}

// Looks again at what is installed, so after yt-dlp succeeded and ffmpeg failed, a new try fetches
// ffmpeg alone and counts it as 1 of 1. Without a folder or a runtime it returns and leaves the
// job as it was.
void Helpers::start(tk::Ui& ui, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  if (!dir || !runtime) return;
  std::vector<std::string> missing;
  if (!jvr_tools::installed(*dir)) missing.emplace_back("yt-dlp");
  if (!jvr_tools::ffmpeg::installed(*dir)) missing.emplace_back("ffmpeg");
  // A new progress and state for each start: an earlier fetch that is still running goes on
  // writing to its own pair and can't disturb what the window shows now.
  Job fresh{std::make_shared<jvr_tools::Progress>(), std::make_shared<Shared>()};
  const tk::RepaintHandle repaint = ui.context().repaint_handle();
  // A fetch that throws fails on the helper it was at, so that the window never waits for it.
  auto failed = [shared = fresh.shared, repaint](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    {
      std::lock_guard hold(shared->lock);
      State& state = shared->state;
      // A fault before the first helper was published has no current step, so the name is then
      // empty.
      const std::string name = state.current ? state.current->name : std::string();
      state.failed = State::Failed{name, fault.text(), std::nullopt};
      state.current.reset();
      state.done = true;
    }
    repaint.request();
  };
  // The coroutine gets a copy of the job, which shares the same progress and state, before the
  // original moves into the member below.
  kiln_tasks::spawn(asio::make_strand(runtime->context()), "helpers fetch",
                    fetch(*dir, std::move(missing), fresh, settings::own_net(), repaint),
                    std::move(failed));
  job = std::move(fresh);
}

bool Helpers::show(tk::Ui& main, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime) {
  if (job) {
    // Byte counts change without a repaint request from fetch, so an unfinished job has the window
    // redraw every 150 ms. The lock must end with this block because body takes the same mutex
    // later in the frame.
    std::lock_guard hold(job->shared->lock);
    if (!job->shared->state.done) main.request_repaint(150ms);
  }
  const tk::Memory& memory = main.context().memory();
  const tk::Id viewport = dialogs::viewport_of(kWindow);
  // Sums the growth stored by an earlier frame. The base height is 382, or 418 with a job; the 36
  // between them is what body adds for the meter and status line.
  float extra = 0;
  for (const std::string_view key : {kBannerKey, kErrorKey, kAdviceKey})
    extra += dialogs::grow_extra_in(memory, viewport, key);
  Answer answer = Answer::none;
  bool escape = false;
  const auto shown = dialogs::window<dialogs::Nothing>(
      main, kWindow, std::string(i18n::t("Get ready for video downloads")),
      {520, (job ? 418.F : 382.F) + extra}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        // The answer leaves through a captured variable and the lambda reports Open each time, so
        // a shown value that isn't open means the window was closed by other means.
        answer = body(ui, width, corner);
        if (answer == Answer::none) escape = body::take_key(ui, tk::Key::Escape, true);
        return dialogs::Open{};
      });
  if (!dialogs::is_open(shown)) return true;
  // The job is replaced after drawing has ended, so body has worked with one job for the whole
  // frame. The repaint brings up the new one at once.
  if (answer == Answer::start) {
    start(main, runtime);
    main.request_repaint();
    return false;
  }
  return answer == Answer::close || escape;
}

// Draws from top to bottom, with y moving down as parts are added or wrap, so what follows shifts
// in the same frame. The return value is the button or Enter choice; acting on it is left to show.
Helpers::Answer Helpers::body(tk::Ui& ui, float width, tk::Pos2 corner) {
  const auto& colours = theme::colors();
  winui::Painter p = body::painter(ui, corner, width);
  tk::Context& ctx = ui.context();
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  auto x_of = [&](float x) { return at(x, 0, 0, 0).min.x; };
  // Made on the first frame and kept in the member, so later frames reuse the same images.
  if (!images_) images_ = std::make_shared<tk::Images>(ctx);

  const float b = winui::banner(
      ui, p, *images_, corner.x, corner.y, kBannerKey,
      i18n::t("Download videos from YouTube and 1,000+ sites"),
      i18n::t("Two free helpers make it work. Get them now, and saving a video is one click "
              "away when you find one."));
  for (std::size_t i = 0; i < kFeatures.size(); ++i) {
    const Feature& f = kFeatures[i];
    const float top = b + 96 + 72 * float(i);
    icons::paint(ui, *images_, f.icon, true, at(18, top, 32, 32));
    const std::string_view heading = i18n::t(f.heading);
    const tk::Rect drawn = winui::text_font(p, winui::tahoma_bold(), x_of(62), corner.y + top + 12,
                                            heading, colours[Role::text]);
    winui::readable(ui, drawn, "helpers-feature-" + std::to_string(i), heading);
    const std::string_view text = i18n::t(f.text);
    const int lines = winui::paragraph(p, x_of(62), corner.y + top + 30, text,
                                       colours[Role::text_muted], x_of(kRight), 14);
    winui::readable(ui, at(62, top + 18, kRight - 62, 14 * float(std::max(lines, 1))),
                    "helpers-feature-text-" + std::to_string(i), text);
  }

  // The job's line and meter, read under the lock.
  bool running = false;
  // Everything needed for drawing is copied into these locals under the lock, which is then
  // released, so the drawing further down doesn't hold up the fetch.
  bool failed = false;
  std::string status;
  std::optional<std::string> advice;
  float meter = 0;
  palette::Colour status_colour = colours[Role::text];
  if (job) {
    std::lock_guard hold(job->shared->lock);
    const State& s = job->shared->state;
    running = !s.done;
    // Tested before done, because a failed job ends up done as well and would otherwise be
    // reported as ready.
    if (s.failed) {
      failed = true;
      status = kiln_i18n::fill(i18n::t("{name} could not be downloaded: {error}"),
                               {{"name", s.failed->name}, {"error", s.failed->error}});
      status_colour = colours[Role::error];
      // The meter stays where the finished helpers had brought it, counting the failed one as a
      // further step: none ready gives 0, one ready gives 1/2.
      const float r = float(s.ready.size());
      meter = r / (r + 1);
      advice = s.failed->advice;
    } else if (s.done) {
      std::string list;
      for (const auto& [name, version] : s.ready)
        list += (list.empty() ? "" : ", ") + name + " " + version;
      status = kiln_i18n::fill(i18n::t("Ready: {list}"), {{"list", list}});
      status_colour = colours[Role::success];
      meter = 1;
    } else if (s.current) {
      const float f = fraction_of(*job->progress);
      const std::string n = i18n::integer(s.current->n);
      const std::string total = i18n::integer(s.current->total);
      // All bytes are in but the install has not returned, so the line says checking and the meter
      // stands at the end of this helper's share, 1/2 for the first of two.
      if (f >= 1) {
        status = kiln_i18n::fill(i18n::t("Checking {name} ({n} of {total})..."),
                                 {{"name", s.current->name}, {"n", n}, {"total", total}});
        meter = float(s.current->n) / float(s.current->total);
      } else {
        status = kiln_i18n::fill(i18n::t("Downloading {name} ({n} of {total})... {percent}"),
                                 {{"name", s.current->name},
                                  {"n", n},
                                  {"total", total},
                                  {"percent", std::to_string(int(std::lround(f * 100))) + "%"}});
        // Each helper gets an equal share of the meter whatever its size. Since n starts at 1, the
        // second of two at half its bytes gives (1 + 0.5) / 2, or 0.75.
        meter = (float(s.current->n - 1) + f) / float(s.current->total);
      }
    } else {
      // Covers the short time between start and the moment fetch publishes its first helper.
      status = i18n::t("Starting...");
    }
  }

  float y = b + 312;
  float error_growth = 0;
  if (job) {
    winui::meter_in(p, at(16, y + 6, 320, 12), meter, colours[Role::meter_fill]);
    const float line_y = y + 38;
    // An error too wide for the 480 available is wrapped so it can be read in full; other status
    // lines stay on one line. Three lines give a growth of 32, as the base height already holds
    // the first.
    if (failed && winui::text_width_font(ctx, winui::tahoma(), status).x > 480) {
      const int lines = winui::paragraph(p, x_of(16), corner.y + line_y, status, status_colour,
                                         x_of(496), kGrowLine);
      error_growth = kGrowLine * float(std::max(lines, 1) - 1);
      winui::readable(ui, at(16, line_y - 12, 480, kGrowLine * float(lines)), "helpers-status",
                      status);
    } else {
      const tk::Rect drawn = winui::fit(p, x_of(16), corner.y + line_y, status, status_colour,
                                        x_of(496), "helpers-status");
      winui::readable(ui, drawn, "helpers-status", status);
    }
    y += 36;
  }
  // Stored even when it is zero, so the extra height of a long error goes away once a new try
  // replaces it.
  dialogs::grow_px(ui, kErrorKey, error_growth);
  y += error_growth;

  winui::etched_h(p, x_of(16), corner.y + y + 6, 488);
  // One text for each state: no job, running, finished and failed. A failure that brought no
  // advice, as one from the fault handler does, gets the general hint.
  std::string advice_text;
  if (!job)
    advice_text = i18n::t("Not now? Get them later from Tasks \u2192 Download video from a page.");
  else if (running)
    advice_text = i18n::t("They keep downloading if you close this window.");
  else if (!failed)
    advice_text =
        i18n::t("All set: on a page with a video, use Tasks \u2192 Download video from a page.");
  else
    advice_text = advice.value_or(std::string(i18n::t(
        "Check your connection, then try again, or get them later from the video window.")));
  const int advice_lines = winui::paragraph(p, x_of(16), corner.y + y + 26, advice_text,
                                            colours[Role::text_muted], x_of(kRight), kGrowLine);
  winui::readable(ui, at(16, y + 14, kRight - 16, kGrowLine * float(std::max(advice_lines, 1))),
                  "helpers-advice", advice_text);
  const float advice_growth = kGrowLine * float(std::max(advice_lines, 1) - 1);
  dialogs::grow_px(ui, kAdviceKey, advice_growth);
  y += advice_growth;

  // The buttons, right-aligned.
  std::vector<winui::FitButton> row;
  if (!job) {
    row = {{"Not now", 90}, {"Yes, download them (recommended)", 212}};
  } else {
    // The failure and done are set under separate locks, so a frame can see a failed job that is
    // still running. Try again waits until fetch has finished.
    if (failed && !running) row.push_back({"Try again", 90});
    row.push_back({"Close", 90});
  }
  const auto placed = winui::buttons_to_right(ctx, kRight, 6, row, 320);
  Answer answer = Answer::none;
  for (std::size_t i = 0; i < row.size(); ++i) {
    // The last button is the default one: the download before a job exists, Close afterwards.
    const bool last = i + 1 == row.size();
    const tk::Response pressed = winui::button(
        ui, at(placed[i].x, y + 36, placed[i].width, 25), row[i].label,
        last ? winui::ButtonKind::default_ : winui::ButtonKind::normal, last, false, 0);
    if (!pressed.clicked) continue;
    const std::string_view label = row[i].label;
    // The button is recognised by its untranslated label. Rewording "Not now" or "Close" in the
    // row above without changing it here would turn that button into a start.
    answer = label == "Not now" || label == "Close" ? Answer::close : Answer::start;
  }
  // Enter follows the default button, so after a failure it closes the window and doesn't retry. A
  // click in the same frame wins.
  if (answer == Answer::none && body::take_key(ui, tk::Key::Enter, false))
    answer = job ? Answer::close : Answer::start;
  return answer;
}

}  // namespace skerrydownloadmanager::helpers
