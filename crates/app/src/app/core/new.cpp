// Building the application state from what the start-up prepared.
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <algorithm>
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/hosts/host_limits.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_torrent/blocklist_refresh.hpp"
#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

#include "app/core/app_log.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/dial_up.hpp"
#include "jvr_platform/known_folders.hpp"
#include "jvr_platform/last_input.hpp"
#include "jvr_platform/registry.hpp"
#include "jvr_platform/wake.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/cnl/cnl.hpp"
#include "skerrydownloadmanager/extension/host_runs.hpp"
#include "skerrydownloadmanager/extension/page.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/languages.hpp"
#include "skerrydownloadmanager/langpick/picker.hpp"
#include "skerrydownloadmanager/netwatch/netwatch.hpp"
#include "skerrydownloadmanager/pacfetch/refresh.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/remote/remote.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/rss/file.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"
#include "skerrydownloadmanager/webmark/webmark.hpp"
#include "skerrydownloadmanager/win32/registration.hpp"

namespace skerrydownloadmanager::app {
namespace {

std::filesystem::path default_download_folder() {
  if (auto folder = jvr_platform::known_folder(jvr_platform::KnownFolder::Downloads)) {
    return *folder;
  }
  return ".";
}

bool category_exists(const model::Category& category) {
  for (const auto& known : model::Category::all()) {
    if (known == category) return true;
  }
  return false;
}

// A view of something that no longer exists opens the list on every download.
View checked_view(const std::optional<View>& saved, std::size_t queue_count) {
  if (!saved) return View{View::All{}};
  const bool fine = std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, View::All>) {
          return true;
        } else if constexpr (std::is_same_v<V, View::Cat>) {
          return category_exists(v.category);
        } else if constexpr (std::is_same_v<V, View::Queue>) {
          return v.id < queue_count;
        } else {
          return !v.category || category_exists(*v.category);
        }
      },
      saved->value);
  return fine ? *saved : View{View::All{}};
}

// The installer's language choice, taken over once: the value goes whatever becomes of it.
void take_installer_language(settings::Settings& settings) {
  if (jvr_platform::portable_dir()) return;
  const auto registry = jvr_platform::Registry::user();
  if (!registry) return;
  auto value = registry->string(jvr_platform::kInstallerKey, "InstallLanguage");
  if (!value) return;
  registry->erase(jvr_platform::kInstallerKey, "InstallLanguage");
  std::string code = value->starts_with("lang_") ? value->substr(5) : *value;
  std::ranges::replace(code, '_', '-');
  if (settings.language_asked || !i18n::info(code)) return;
  settings.language = code == i18n::system_code() ? std::nullopt : std::optional(code);
  settings.language_asked = true;
}

// Starting with the session and the handlers follow what the desktop holds; the browser
// integration is mended once per start.
void take_desktop_registrations(settings::Settings& settings) {
  settings.launch_on_startup = win32::run_at_startup();
  if (settings.launch_on_startup && !jvr_platform::portable_dir()) win32::update_run_at_startup();
  if (settings.torrent_handler == true && !jvr_platform::portable_dir() && !offscreen())
    win32::renew_torrent_handlers();
  extension::repair_at_start();
}

// The Click'n'Load port; a test build's checks may move it off the one fixed port, so that
// they can run side by side.
std::uint16_t cnl_port() {
#ifdef JVR_TEST_HOOKS
  if (const char* text = std::getenv("JVR_TEST_CNL_PORT")) {
    std::uint16_t port = 0;
    const std::string_view value(text);
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
    if (ec == std::errc() && end == value.data() + value.size()) return port;
  }
#endif
  return jvr_cnl::kPort;
}

}  // namespace

App::App(jvr_ipc::Receiver<jvr_ipc::Incoming> incoming_end) : incoming(std::move(incoming_end)) {}

std::unique_ptr<App> App::make(std::shared_ptr<tk::Context> context,
                               std::shared_ptr<jvr_engine::rt::Runtime> runtime,
                               jvr_ipc::Receiver<jvr_ipc::Incoming> incoming, jvr_ipc::Sink sink,
                               store::Loaded loaded, int start_mode) {
  // The speed limit applies from the start when the user asked for it.
  if (loaded.settings.limiter_on_startup) loaded.settings.speed_limit_on = true;
  take_installer_language(loaded.settings);

  i18n::set_lang(loaded.settings.language);
  regional::set(loaded.settings.regional);
  if (loaded.settings.proxy_mode == 2 && runtime) {
    pacfetch::refresh(loaded.settings.proxy_script, jvr_engine::net::Route{}, *runtime);
  }
  // Only the program itself touches the desktop and the browsers: its threads outlive a
  // controller that another program (a test) builds and drops at once.
  if (runtime && win32::is_the_program()) take_desktop_registrations(loaded.settings);
  loaded.settings.publish_categories(settings::published_categories());
  std::optional<jvr_remote::Remote> remote;
  if (runtime) remote = remote::start(loaded.settings, std::move(sink), runtime);

  rss::Loaded feeds = rss::load(rss::Store::path());

  std::unique_ptr<App> app(new App(std::move(incoming)));
  app->work.remote = std::move(remote);
  app->work.rss = std::move(feeds.store);
  app->work.rss_hold = std::move(feeds.hold);
  if (runtime) {
    app->links.state_removals =
        StateRemovals([pool = &runtime->blocking_pool()](std::function<void()> task) {
          asio::post(*pool, std::move(task));
        });
    app->work.trashing = Trashing([pool = &runtime->blocking_pool()](std::function<void()> task) {
      asio::post(*pool, std::move(task));
    });
  }
  // Once per process, whichever way the program runs.
  if (runtime) videodlg::auto_update(*runtime);
  const tk::RepaintHandle repaint = context ? context->repaint_handle() : tk::RepaintHandle{};
  app->work.cnl = cnl::Cnl(runtime, repaint, cnl_port());
  app->work.cnl_held = start_mode == kNoWindow;
  app->links.runtime = std::move(runtime);
  app->links.ctx = std::move(context);
  // Links started before the first hand-over of the accounts wait for their host lists.
  if (app->links.runtime && loaded.settings.debrid_on &&
      std::ranges::any_of(loaded.settings.debrid_accounts, &settings::DebridAccount::enabled)) {
    app->work.debrid_first = app->work.debrid.expect_hosts();
  }
  assemble(*app, std::move(loaded), start_mode);
  // Told as every refused file of the program's own is: on the terminal without a window, else
  // in the message row after the list's own word.
  if (feeds.recovery) kiln_os::tell_about(rss::Store::path().value_or("rss.json"), *feeds.recovery);
  app->cnl_listen(app->list.settings.cnl_on);

  if (!app->list.settings.language_asked)
    app->windows.language_picker = langpick::Picker::first_start();
  return app;
}

void App::assemble(App& app, store::Loaded loaded, int start_mode) {
  const auto now = Clock::now();
  queue::complete_builtins(loaded.queues);
  for (auto& q : loaded.queues)
    q.running = q.schedule.start_on_startup;

  for (auto& item : loaded.items) {
    if (item.torrent) {
      item.category = model::Category::Tag::Torrents;
    } else if (item.category.is_custom() && !model::custom(item.category.id())) {
      item.category = model::Category{};
    }
  }

  // Told in the window's message row; the start has logged it.
  if (loaded.recovery)
    app.windows.notice = Notice{"Skerry Download Manager", std::move(*loaded.recovery)};
  app.list.settings = std::move(loaded.settings);
  webmark::set(app.list.settings.mark_downloads);
  app.list.items = std::move(loaded.items);
  app.links.next_id = loaded.next_id;
  app.list.queues = std::move(loaded.queues);
  app.list.list_state = list::ListState::defaults();
  if (loaded.columns) app.list.list_state.apply(*loaded.columns);
  app.list.download_dir = DownloadDir{default_download_folder(), false};
  app.list.view = checked_view(app.list.settings.view, app.list.queues.size());

  if (app.list.settings.complete_snoozed_until &&
      *app.list.settings.complete_snoozed_until > unix_now()) {
    app.list.complete_snoozed_until = app.list.settings.complete_snoozed_until;
  }
  app.main_window.show_categories = app.list.settings.show_categories;
  app.main_window.branches = app.list.settings.branches;
  for (const auto& item : app.list.items) {
    if (item.status == model::Status::Complete && item.rename_on_complete) {
      app.work.deferred_waiting.push_back(item.id);
    }
  }
  app.work.extracts.resume_cut_off(app.list.items, app.list.settings);
  // Results the last run placed and did not save go into the list at once.
  if (!app.work.extracts.records.empty()) app.links.list_dirty = true;

  app.work.limiter = std::make_shared<jvr_engine::limiter::Limiter>();
  app.work.torrents = std::make_shared<torrents::Host>(torrents::Host::make());
  app.work.blocklist_busy = std::make_shared<jvr_torrent::blocklist::RefreshState>();
  app.work.host_limits = std::make_shared<jvr_engine::hosts::HostLimits>();
  app.work.net_watch = std::make_shared<netwatch::NetWatch>();
  app.frames.input_age = jvr_platform::since_last_input;
  app.links.dial_up = jvr_platform::system_dial_up();
  // The wake timer's and the keep-awake request's warnings go to the program's log.
  jvr_platform::wake::set_up(desktop_log());
  app.work.wake = wake::Waker(wake::hold_awake, wake::system_hooks());
  app.links.last_list_save = now;
  if (start_mode == 1) {
    app.main_window.window_hidden = true;
    app.main_window.login_wait = LoginWait{.began = now};
    app.start_trimming();
  }
  app.links.list_saver = store::Saver::writing(
      "list saver", [](const std::filesystem::path& path, const store::Encoded& bytes) {
        return store::write(path, bytes);
      });
  // The feeds' file is queued whole, so its view is that one piece.
  app.links.rss_saver = store::Saver::writing(
      "rss saver", [](const std::filesystem::path& path, const store::Encoded& bytes) {
        std::string joined;
        return rss::write(path, bytes.view(joined));
      });
}

}  // namespace skerrydownloadmanager::app
