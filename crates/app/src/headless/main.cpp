#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <memory>

#include <asio/signal_set.hpp>

#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/server.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/defaultbrowser/probe.hpp"
#include "skerrydownloadmanager/headless/headless.hpp"
#include "skerrydownloadmanager/remote/remote.hpp"
#include "skerrydownloadmanager/settings/for_disk.hpp"
#include "skerrydownloadmanager/torrents/look_up.hpp"
#include "skerrydownloadmanager/update/update.hpp"
#include "skerrydownloadmanager/win32/cli_console.hpp"

#ifndef JVR_COMMIT
#define JVR_COMMIT "unknown"
#endif

namespace skerrydownloadmanager::headless {
namespace {

namespace fs = std::filesystem;

constexpr auto kWaitAtLeast = std::chrono::milliseconds(100);
constexpr auto kWaitAtMost = std::chrono::seconds(1);

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::headless");
}

// Files of the program's own that were refused, told once each on the terminal and in the log.
void tell_refused_files() {
  for (const auto& sentence : kiln_os::take_refusals()) {
    log().warn("{}", sentence);
    jvr_cli::print_err(sentence + "\n");
  }
}

void say(const std::string& text) {
  jvr_cli::print(text);
}
void complain(const std::string& text) {
  jvr_cli::print_err(text);
}

// A folder we can create, enter and write in; else the reason. The data folder holds sign-ins
// and the channel's token, so the folders made for it are the user's alone.
std::error_code usable_folder(const fs::path& folder, bool private_folder = false) {
  std::error_code ec;
  if (!private_folder || !jvr_platform::create_private_folder(folder)) {
    fs::create_directories(folder, ec);
    if (ec) return ec;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return {errno, std::generic_category()};
  return {};
}

std::error_code writable_downloads(const fs::path& folder) {
  if (auto ec = usable_folder(folder)) return ec;
  const fs::path probe = folder / (".jvr-write-test-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {errno, std::generic_category()};
  ::close(fd);
  std::error_code ec;
  fs::remove(probe, ec);
  return ec;
}

// JVR_REMOTE turns the remote control on or off for this run; unset, the saved choice holds.
std::optional<bool> remote_switch() {
  const char* value = std::getenv("JVR_REMOTE");
  if (!value) return std::nullopt;
  const std::string_view v = value;
  auto is = [&](std::string_view word) { return kiln_text::same_ascii(v, word); };
  if (is("off")) return false;
  if (is("on")) return true;
  return std::nullopt;
}

// How to pair the first device: a fresh code with the QR code of the first address.
std::string pairing_prompt(const std::optional<jvr_remote::Remote>& service) {
  const auto answer = jvr_ipc::api::read<jvr_ipc::api::PairAnswer>(app::App::pair_answer(service));
  if (!answer) return {};
  return fmt::format(
      "No device is paired yet. Open the address (or scan this) and enter the code {} {} (it "
      "works for {} minutes; `skerrydownloadmanager-cli pair` shows a new one):\n{}\n",
      answer->code.substr(0, 4), answer->code.substr(4), answer->minutes, answer->qr);
}

// What the remote control is doing, as the lines the terminal shows.
std::string remote_lines(const std::optional<jvr_remote::Remote>& service, bool switched_off) {
  const jvr_remote::Status status = service ? service->status() : jvr_remote::Status{};
  return std::visit(
      [&](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, jvr_remote::status::Off>) {
          return switched_off ? "The remote control is off (JVR_REMOTE=off).\n"
                              : "The remote control is off (JVR_REMOTE=on turns it on).\n";
        } else if constexpr (std::is_same_v<S, jvr_remote::status::Listening>) {
          std::vector<std::string> urls = service->urls();
          if (auto url = remote::public_url()) urls.insert(urls.begin(), *url);
          std::string joined;
          for (const auto& url : urls)
            joined += (joined.empty() ? "" : "  ") + url;
          std::string lines = fmt::format(
              "The remote control listens at: {}\nIts certificate's SHA-256 fingerprint: {}\n",
              joined, service->fingerprint().value_or(""));
          if (service->devices().empty()) lines += pairing_prompt(service);
          return lines;
        } else if constexpr (std::is_same_v<S, jvr_remote::status::NoAddress>) {
          return "The remote control has no local network address to listen on yet; it starts "
                 "when one comes (--listen chooses one).\n";
        } else if constexpr (std::is_same_v<S, jvr_remote::status::PortTaken>) {
          return fmt::format(
              "The port {} is used by another program: choose another with --port.\n", s.port);
        } else {
          return fmt::format("The remote control could not start: {}\n", s.error);
        }
      },
      status);
}

}  // namespace

int main(std::span<const std::string> args) {
  win32::cli_console(std::nullopt);

  if (auto given = setting(args, "data", "JVR_DATA_DIR"))
    jvr_platform::set_data_dir(jvr_platform::full(*given));
  const auto data = jvr_platform::data_dir();
  if (!data) {
    complain("No data folder: give one with --data <folder>.\n");
    return 1;
  }
  if (auto ec = usable_folder(*data, true)) {
    complain(fmt::format("The data folder {} can't be used: {}{}\n", data->string(), ec.message(),
                         not_ours(ec)));
    return 1;
  }
  const auto lock = jvr_platform::instance_lock();
  if (!lock) {
    if (lock.error().held) {
      complain(fmt::format("Another Skerry Download Manager uses the data folder {}.\n",
                           data->string()));
    } else {
      complain(
          fmt::format("The data folder {} can't be used: {}.\n", data->string(), lock.error().why));
    }
    return 1;
  }
  // The copy an update replaced has let go of the lock: what it set aside can go.
  update::tidy();

  jvr_crash::logs::init(*data, "jvr");
  log().info("Skerry Download Manager {} ({}) starting without a window", jvr_cli::kVersion,
             JVR_COMMIT);
  // Downloads added from the start go as the default browser would ask for them.
  const defaultbrowser::Signal probed = defaultbrowser::start();

  auto [sender, incoming] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  auto [waker, woken] = jvr_ipc::make_channel<bool>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  jvr_ipc::Wake wake = [waker = waker] { waker.send(true); };
  std::unique_ptr<jvr_ipc::Server> channel;
  if (auto served = jvr_ipc::serve(sender, wake, jvr_crash::logs::log_fault)) {
    channel = std::move(*served);
  } else {
    complain(fmt::format("The command channel could not open: {}\n", served.error().message));
  }

  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(
      jvr_engine::rt::kProgramThreads, skerrydownloadmanager::torrents::kProgramBlockingWorkers,
      jvr_engine::rt::program_lanes());
  // SIGTERM and SIGHUP (service managers, a closed terminal) stop as orderly as Ctrl+C.
  auto signals = std::make_unique<asio::signal_set>(runtime->context(), SIGINT, SIGTERM, SIGHUP);
  signals->async_wait([stop, wake](const std::error_code& ec, int) {
    if (ec) return;
    stop->store(true);
    wake();
  });

  store::Loaded loaded = store::load();
  if (loaded.recovery) {
    log().warn("list: {}", *loaded.recovery);
    complain(*loaded.recovery + "\n");
  }
  // Sign-ins the file holds sealed start moving into the keychain at once.
  (void)loaded.settings.for_disk();

  const auto port_text = setting(args, "port", "JVR_REMOTE_PORT");
  std::optional<std::uint16_t> port;
  if (port_text && !(port = port_of(*port_text))) {
    complain(fmt::format("Not a port: {}\n", *port_text));
    return 1;
  }
  const auto listen = setting(args, "listen", "JVR_REMOTE_LISTEN");
  const auto downloads = setting(args, "downloads", "JVR_DOWNLOADS");
  std::optional<fs::path> downloads_dir;
  if (downloads) {
    downloads_dir = jvr_platform::full(*downloads);
    if (auto ec = writable_downloads(*downloads_dir)) {
      complain(fmt::format("The downloads folder {} can't be used: {}{}\n", downloads_dir->string(),
                           ec.message(), not_ours(ec)));
      return 1;
    }
  }

  // These hold for this run only: the list file keeps the user's own values.
  app::RunOnly run_only{app::RunOnly::Keys::of(loaded.settings), {}};
  // The remote control runs when this run asks for it or the user turned it on before.
  const auto remote_on = remote_switch();
  if (remote_on) {
    loaded.settings.remote_on = *remote_on;
  } else if (listen) {
    loaded.settings.remote_on = true;
  }
  if (auto hosts = setting(args, "hosts", "JVR_REMOTE_HOSTS")) remote::set_hosts(*hosts);
  if (port) loaded.settings.remote_port = *port;
  if (listen) loaded.settings.remote_listen = std::string(*listen);
  loaded.settings.language_asked = true;
  loaded.settings.show_start_dialog = false;
  loaded.settings.show_complete = false;
  run_only.applied = app::RunOnly::Keys::of(loaded.settings);

  (void)probed.wait(std::chrono::seconds(3));
  auto context = std::make_shared<tk::Context>();
  auto app = app::App::make(context, runtime, std::move(incoming), jvr_ipc::Sink(sender, wake),
                            std::move(loaded), app::App::kNoWindow);
  app->frames.run_only = run_only;
  app->frames.headless = true;
  // Without a window nobody could be asked about a site: Click'n'Load stays off.
  app->cnl_listen(false);
  if (downloads_dir) app->list.download_dir = app::DownloadDir{*downloads_dir, true};
  say(remote_lines(app->work.remote, remote_on == false));

  while (true) {
    app->tick(*context);
    tell_refused_files();
    if (stop->load() || app->frames.quitting) break;
    const auto wait =
        std::clamp<app::Clock::duration>(app->next_frame_in(), kWaitAtLeast, kWaitAtMost);
    (void)woken.recv_for(wait);
    while (woken.try_recv()) {
    }
  }

  const auto failure = app->shut_down();
  app.reset();
  channel.reset();
  signals.reset();
  runtime.reset();
  // The torrent session's last saves are made on the way out.
  tell_refused_files();
  if (failure) {
    complain(fmt::format("Stopping: the download list could not be saved: {}.\n", *failure));
    return 1;
  }
  log().info("stopping: the list is saved");
  say("Stopping: the list is saved.\n");
  return 0;
}

}  // namespace skerrydownloadmanager::headless
