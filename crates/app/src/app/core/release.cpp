// The release of the application state: wind the work down and write the list once more.
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/core/app_log.hpp"
#include "app/outside/outside_name.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_torrent/torrents.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/netwatch/netwatch.hpp"
#include "skerrydownloadmanager/torrentdlg/dialog.hpp"

namespace skerrydownloadmanager::app {
namespace {

constexpr auto kRenameWait = std::chrono::seconds(2);
constexpr auto kSaverWait = std::chrono::seconds(10);
constexpr auto kRunsWait = std::chrono::seconds(10);

// Savers whose last write outlived its wait: their threads stay parked until the process
// ends, so releasing the state never waits on the disk without a limit.
void park(store::Saver saver) {
  static auto* parked = new std::vector<store::Saver>;
  static std::mutex lock;
  std::lock_guard guard(lock);
  parked->push_back(std::move(saver));
}

}  // namespace

App::~App() {
  shut_down();
}

std::optional<std::string> App::shut_down() {
  if (shut_down_done_) return std::nullopt;
  shut_down_done_ = true;
  // A look-up waiting for peers holds a blocking worker for minutes; the process end waits for it.
  for (const RemoteTorrent& waiting : work.remote_lookups)
    if (waiting.lookup) waiting.lookup->given_up = true;
  if (windows.torrent_dialog) windows.torrent_dialog->stop_look_up();

  for (auto& rename : std::exchange(work.finished_renames, {})) {
    auto result = rename.done.recv_for(kRenameWait);
    if (result) apply_finished_rename(rename.id, *result, false);
  }

  stop_runs();
  work.extracts.stop();

  work.wake.clear();

  keep_unseen();

  // The background writers go first so that none of their older writes lands after the last.
  bool savers_done = true;
  for (auto* saver : {&links.rss_saver, &links.list_saver}) {
    if (saver->flush_for(kSaverWait)) continue;
    savers_done = false;
    log().warn("list: a background save still runs after {} s; the last save waits for it",
               std::chrono::duration_cast<std::chrono::seconds>(kSaverWait).count());
  }

  std::optional<std::string> failure;
  const auto path = store::path();
  if (path) {
    std::optional<std::string> unsealed;
    // The kept items make the last encoding as cheap as the saves before it.
    auto bytes =
        store::encode(links.list_pieces, *path, links.next_id, list.items, list.list_state.layout(),
                      settings_on_disk(), list.queues, &unsealed);
    report_unsealed(std::move(unsealed));
    if (!bytes) {
      // A list kept as it was at start (newer, unreadable) is a save refused, not a success.
      failure = bytes.error().message;
    } else if (savers_done) {
      if (auto written = store::write(*path, *bytes); !written) {
        failure = written.error().message;
      }
    } else {
      // Behind the write that hangs, never beside it: an older list must not land last.
      links.list_saver.queue(*path, std::move(*bytes));
      if (!links.list_saver.flush_for(kSaverWait)) {
        failure = "the disk did not finish the earlier save in time";
      } else if (auto outcome = links.list_saver.outcome(); outcome && outcome->error) {
        failure = outcome->error;
      }
    }
  }
  if (failure) log().error("list: the last save failed: {}", *failure);
  if (path && !failure) {
    drop_ended_states(UINT64_MAX);
    // The last save holds every result noted.
    work.extracts.saving(UINT64_MAX);
    work.extracts.saved(UINT64_MAX);
  }
  // The files of removed rows go to the end: none stays half way.
  work.trashing.finish();
  links.state_removals.finish();
  // The last save holds every change a held answer tells of.
  links.release_answers(store::Saver::Outcome{failure, UINT64_MAX});
  if (!savers_done) {
    park(std::move(links.list_saver));
    park(std::move(links.rss_saver));
  }
  return failure;
}

void App::stop_runs() {
  for (auto& item : list.items) {
    if (item.live) item.live->job.cancel();
  }
  // The runs save their resume state as they end; their ends go into the rows for the last save.
  const auto deadline = Clock::now() + kRunsWait;
  while (true) {
    bool running = false;
    for (auto& item : list.items) {
      if (item.live) mark_changed(item);
      item.poll();
      running = running || item.live != nullptr;
    }
    if (!running) return;
    if (Clock::now() > deadline) {
      log().warn("list: downloads still run after {} s; the list is saved without their end",
                 std::chrono::duration_cast<std::chrono::seconds>(kRunsWait).count());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

settings::Settings App::settings_on_disk() const {
  settings::Settings out = list.settings;
  if (!frames.run_only) return out;
  const RunOnly::Keys& saved = frames.run_only->saved;
  const RunOnly::Keys& applied = frames.run_only->applied;
  auto keep = [](auto& field, const auto& before, const auto& set) {
    if (field == set) field = before;
  };
  keep(out.remote_on, saved.remote_on, applied.remote_on);
  keep(out.remote_port, saved.remote_port, applied.remote_port);
  keep(out.remote_listen, saved.remote_listen, applied.remote_listen);
  keep(out.language_asked, saved.language_asked, applied.language_asked);
  keep(out.show_start_dialog, saved.show_start_dialog, applied.show_start_dialog);
  keep(out.show_complete, saved.show_complete, applied.show_complete);
  return out;
}

void App::keep_address(const NewUrl& address, const jvr_ipc::Command& command) {
  list.queues.front().items.push_back(
      add_address(address, command, std::nullopt, "from the browser"));
}

std::uint64_t App::add_address(const NewUrl& address, const jvr_ipc::Command& command,
                               const std::optional<std::filesystem::path>& folder,
                               std::string_view source) {
  const bool guessed = !command.name;
  const std::string name = outside_name(address.url, command);
  const model::Category category = model::Category::of(name);
  const auto into = folder.value_or(
      model::category_folder(category, list.download_dir.path, list.settings.category_dirs));
  auto dest = new_place(list.items, into, name);
  const std::uint64_t id = push_item(address.url, std::move(dest), category, {}, command.size,
                                     address.login, command, source);
  list.items.back().name_from_url = guessed;
  mark_changed(list.items.back());
  return id;
}

std::optional<NewUrl> App::address_of(const jvr_ipc::Command& command) {
  if (!command.url) return std::nullopt;
  auto url = jvr_engine::url::Url::parse(kiln_text::trim_ascii(*command.url));
  if (!url || !jvr_engine::download::supported(*url)) return std::nullopt;
  return NewUrl{std::move(*url), std::nullopt};
}

void App::keep_unseen() {
  std::vector<std::pair<NewUrl, jvr_ipc::Command>> entries(
      std::make_move_iterator(list.new_urls.begin()), std::make_move_iterator(list.new_urls.end()));
  list.new_urls.clear();
  if (auto dialog = std::exchange(windows.file_info, std::nullopt)) {
    const bool tied = dialog->early && std::ranges::any_of(list.items, [&](const auto& item) {
                        return item.id == *dialog->early;
                      });
    if (!tied) {
      entries.insert(entries.begin(), {NewUrl{std::move(dialog->url), std::move(dialog->login)},
                                       std::move(dialog->command)});
    }
  }
  while (auto message = incoming.try_recv()) {
    // A request that waits for an answer record never becomes a row.
    if (message->reply && !message->command.waits_for_refusal()) continue;
    if (auto address = address_of(message->command)) {
      entries.emplace_back(std::move(*address), std::move(message->command));
    }
  }
  for (const auto& [address, command] : entries)
    keep_address(address, command);

  // Every sender still held elsewhere sees a closed channel from now on.
  incoming = jvr_ipc::make_channel<jvr_ipc::Incoming>().second;
}

}  // namespace skerrydownloadmanager::app
