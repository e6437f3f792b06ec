#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_ipc/data_dir.hpp"
#include "main_window.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/themeicons/set.hpp"
#include "skerrydownloadmanager/windowed/windowed.hpp"

#ifndef JVR_COMMIT
#define JVR_COMMIT "unknown"
#endif

namespace skerrydownloadmanager::windowed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kLockEvery = 200ms;
constexpr auto kLockFor = 20s;
constexpr auto kLogFlush = 2s;

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::app");
}

bool ascii_equal(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return low(x) == low(y);
  });
}

// After a restart of our own the old process lets go of the lock within moments.
std::optional<jvr_platform::UniqueFd> lock_after_update() {
  const auto until = std::chrono::steady_clock::now() + kLockFor;
  while (true) {
    if (auto lock = jvr_ipc::instance_lock()) return lock;
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(kLockEvery);
  }
}

// The hand-over: the lock when this process is the one to run, else none once a running
// instance has the command.
std::optional<jvr_platform::UniqueFd> lock_or_hand_over(std::span<const std::string> args,
                                                        const jvr_ipc::Command& command,
                                                        bool exit_asked) {
  if (const auto data = jvr_ipc::data_dir()) jvr_ipc::create_private_folder(*data);
  const bool updated =
      std::ranges::any_of(args, [](const std::string& a) { return ascii_equal(a, "/updated"); });
  std::optional<jvr_platform::UniqueFd> lock;
  if (updated) {
    lock = lock_after_update();
  } else {
    if (jvr_ipc::send(command) || exit_asked) return std::nullopt;
    lock = jvr_ipc::instance_lock();
  }
  if (!lock) (void)jvr_ipc::send_waiting(command);
  return lock;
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

}  // namespace

std::expected<void, std::string> main(std::span<const std::string> args) {
  const std::vector<std::string> arg_list(args.begin(), args.end());
  const std::optional<jvr_ipc::Command> startup = jvr_ipc::parse_args(arg_list);
  const jvr_ipc::Command command = startup.value_or(jvr_ipc::Command{});
  const auto lock = lock_or_hand_over(args, command, startup && startup->exit);
  if (!lock) return {};
  const bool hidden = startup && startup->startup;

  auto [sender, incoming] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  // The start-up command is handled first, before anything the channel brings.
  if (startup) sender.send(jvr_ipc::Incoming{*startup, std::nullopt});
  auto cell = std::make_shared<ContextCell>();
  jvr_ipc::Wake wake = [cell] { cell->wake(); };
  // Without the channel later starts cannot hand commands over; the window still runs.
  auto channel = jvr_ipc::serve(sender, wake);
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>();

  store::Loaded loaded = store::load();
  const float factor = scale::startup(loaded.settings.interface_size);
  const auto data = jvr_ipc::data_dir();
  if (data) {
    jvr_crash::logs::init(*data, "jvr");
    log().info("Skerry Download Manager {} ({}) starting", jvr_cli::kVersion, JVR_COMMIT);
  }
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
  options.log = [](tk::LogLevel level, std::string_view text) {
    auto& toolkit = jvr_crash::logs::logger("skerrydownloadmanager::toolkit");
    if (level == tk::LogLevel::Warning)
      toolkit.warn("{}", text);
    else if (level == tk::LogLevel::Info)
      toolkit.info("{}", text);
    else
      toolkit.debug("{}", text);
  };
  auto result = renderer::run(plan, std::move(options), [&inputs](tk::CreationContext& cc) {
    return make_main_window(cc, inputs);
  });
  inputs.reset();
  if (channel) channel->reset();
  jvr_crash::logs::flush(kLogFlush);
  return result;
}

}  // namespace skerrydownloadmanager::windowed
