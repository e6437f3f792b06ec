#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/args.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_text/visible.hpp"
#include "main_window.hpp"
#include "refusal_box.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/crashui/monitor.hpp"
#include "skerrydownloadmanager/defaultbrowser/probe.hpp"
#include "skerrydownloadmanager/entry/handover.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/settings/for_disk.hpp"
#include "skerrydownloadmanager/themeicons/set.hpp"
#include "skerrydownloadmanager/torrents/look_up.hpp"
#include "skerrydownloadmanager/update/update.hpp"
#include "skerrydownloadmanager/windowed/windowed.hpp"
#include "toolkit_log.hpp"

#ifndef JVR_COMMIT
#define JVR_COMMIT "unknown"
#endif

namespace skerrydownloadmanager::windowed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLogFlush = 2s;

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::app");
}

renderer::Known known_failures(const std::optional<fs::path>& data) {
  if (!data) return {};
  return {renderer::failed_before(renderer::Marked::hardware, *data).has_value(),
          renderer::failed_before(renderer::Marked::warp, *data).has_value(),
          renderer::failed_before(renderer::Marked::opengl, *data).has_value()};
}

std::optional<std::string> renderer_variable() {
  const char* v = std::getenv("JVR_RENDERER");
  if (!v) return std::nullopt;
  return std::string(v);
}

// The window program's own switches: the start after an update, the drawing way for tests.
constexpr std::array<jvr_ipc::OwnSwitch, 2> kOwnSwitches{{{"updated", false}, {"renderer", true}}};

std::vector<std::string> with_program(std::span<const std::string> args) {
  std::vector<std::string> out{"skerrydownloadmanager"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// The data folder's lock could not be taken for a reason of its own (no other copy holds it):
// told in the log and in a message box, since a desktop start has no terminal to tell it on.
std::string refused_start(std::span<const std::string> args, const std::string& why) {
  std::string line = "the data folder can't be used: " + why;
  const auto data = jvr_platform::data_dir();
  // No other copy writes the log: none holds the lock.
  if (data) {
    jvr_crash::logs::init(*data, "jvr");
    log().error("Skerry Download Manager {} ({}) cannot start: {}", jvr_cli::kVersion, JVR_COMMIT,
                line);
  }
  const renderer::Plan plan =
      renderer::plan(std::nullopt, renderer::overridden(args, renderer_variable()),
                     known_failures(data), offscreen());
  refusal_box(plan, "Skerry Download Manager can't start: " + line + ".");
  return line;
}

}  // namespace

std::optional<std::string> refused_argument(std::span<const std::string> args) {
  // The monitor's own line, whole or not: a line cut short starts the ordinary program.
  if (!args.empty() && args.front() == "--crash-monitor") return std::nullopt;
  const auto untaken =
      jvr_ipc::untaken_arg(std::vector<std::string>(args.begin(), args.end()), kOwnSwitches);
  if (!untaken) return std::nullopt;
  return "skerrydownloadmanager: " + kiln_text::visible(*untaken) +
         " is not an argument it takes; it takes /d <address> (to download it), /f <name>, "
         "/p <folder>, /a, /s, /n, /show <window>, /startup, /exit, a magnet link or a .torrent "
         "file, and --cli for the command line";
}

std::expected<void, std::string> main(std::span<const std::string> args) {
  // A copy started as the crash monitor is nothing else: no lock, no channel, no hooks.
  if (const auto monitor = jvr_crash::MonitorArgs::parse(with_program(args)))
    return crashui::monitor_main(*monitor);

  const std::vector<std::string> arg_list(args.begin(), args.end());
  const std::optional<jvr_ipc::Command> startup = jvr_ipc::parse_args(arg_list);
  if (const auto data = jvr_platform::data_dir()) jvr_platform::create_private_folder(*data);
  const entry::HandOver handed = entry::hand_over(arg_list);
  switch (handed.outcome) {
    case entry::HandOver::Outcome::Taken:
    case entry::HandOver::Outcome::NothingToStop:
      return {};
    case entry::HandOver::Outcome::Refused:
      return std::unexpected(handed.error);
    case entry::HandOver::Outcome::NoAnswer:
      return std::unexpected("the running Skerry Download Manager did not take the command (" +
                             handed.error + ")");
    case entry::HandOver::Outcome::Unusable:
      return std::unexpected(refused_start(args, handed.error));
    case entry::HandOver::Outcome::Ours:
      break;
  }
  // `handed` holds the instance lock until the program ends; the copy an update replaced has
  // ended, so its files can go.
  update::tidy();
  const bool hidden = startup && startup->startup;

  auto [sender, incoming] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  // The start-up command is handled first, before anything the channel brings.
  if (startup) sender.send(jvr_ipc::Incoming{*startup, std::nullopt});
  auto cell = std::make_shared<ContextCell>();
  jvr_ipc::Wake wake = [cell] { cell->wake(); };
  // Without the channel later starts cannot hand commands over; the window still runs.
  auto channel = jvr_ipc::serve(sender, wake, jvr_crash::logs::log_fault);
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(
      jvr_engine::rt::kProgramThreads, skerrydownloadmanager::torrents::kProgramBlockingWorkers,
      jvr_engine::rt::program_lanes());

  // The log first: loading the list and the translations may have warnings for it.
  const auto data = jvr_platform::data_dir();
  if (data) {
    jvr_crash::logs::init(*data, "jvr");
    log().info("Skerry Download Manager {} ({}) starting", jvr_cli::kVersion, JVR_COMMIT);
  }
  // The window never waits for it: downloads before it answers use the fallback agent.
  (void)defaultbrowser::start();
  store::Loaded loaded = store::load();
  if (loaded.recovery) log().warn("list: {}", *loaded.recovery);
  if (data) {
    crash::hook_startup_panics(*data);
    crash::start(*data,
                 crash::session(loaded.settings.language, loaded.settings.dark_mode_support));
  }
  // Sign-ins the file holds sealed start moving into the keychain before the first frame.
  (void)loaded.settings.for_disk();
  const float factor = scale::startup(loaded.settings.interface_size);
  clock::the_clock();
  themeicons::read_theme_icon_folders();

  const Geometry where = geometry(loaded.settings.window, scale::test_zoom().has_value(),
                                  offscreen(), factor, tk::on_monitor);
  Description window =
      describe(where, factor, loaded.settings.window_maximized, offscreen(), hidden);
  if (hidden) log().info("started with the session: hidden");

  const auto override_text = renderer::overridden(args, renderer_variable());
  const renderer::Plan plan =
      renderer::plan(loaded.settings.renderer, override_text, known_failures(data), offscreen());

  std::optional<Inputs> inputs(Inputs{runtime, std::move(incoming), jvr_ipc::Sink(sender, wake),
                                      std::move(loaded), cell, factor, hidden, window.maximized});
  runtime.reset();
  tk::RunOptions options;
  options.root = std::move(window.builder);
  options.log = toolkit_log();
  auto result = renderer::run(plan, std::move(options), [&inputs](tk::CreationContext& cc) {
    return make_main_window(cc, inputs);
  });
  crash::clean_exit();
  inputs.reset();
  if (channel) channel->reset();
  jvr_crash::logs::flush(kLogFlush);
  return result;
}

}  // namespace skerrydownloadmanager::windowed
