// The controller's side of the debrid accounts: handing the registry the accounts, cloud
// torrent rows and their start, and the release of an unlocked link.
#include <functional>
#include <string_view>
#include <utility>

#include "app/core/app_log.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_torrent/source.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "skerry_rename/refusal.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/debrid/cloud.hpp"
#include "skerrydownloadmanager/debrid/hosts.hpp"
#include "skerrydownloadmanager/debrid/http.hpp"
#include "skerrydownloadmanager/debrid/release.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCloudKb = 1024;
constexpr auto kCloudInterval = std::chrono::seconds(5);

// What the enabled accounts are, in order: id, service and credential of each.
std::uint64_t accounts_print(const std::vector<settings::DebridAccount>& accounts) {
  std::string text;
  for (const auto& a : accounts) {
    if (!a.enabled) continue;
    text += std::to_string(a.id);
    text += '\x1f';
    text += jvr_debrid::stored_name(a.service);
    text += '\x1f';
    text += a.secret;
    text += '\xff';
  }
  // Never 0: the first tick always hands the accounts over.
  return std::hash<std::string>{}(text) | 1;
}

// The new client and the accounts handed to the registry, then the host lists fetched.
asio::awaitable<void> hand_over(jvr_debrid::Debrid registry,
                                std::vector<jvr_debrid::Account> accounts,
                                jvr_debrid::Debrid::HostsExpected /*until_done*/) {
  auto made = co_await debrid::http();
  if (!made) co_return;
  const bool any = !accounts.empty();
  registry.set_accounts(std::move(accounts), *made);
  if (any) co_await debrid::refresh_hosts(registry);
}

std::string name_to_send(std::optional<std::string> given, const jvr_engine::url::Url& address) {
  for (auto* text : {given ? &*given : nullptr}) {
    if (text == nullptr) continue;
    std::string clean = jvr_engine::naming::sanitize(*text);
    if (!clean.empty()) return clean;
  }
  if (auto dn = address.query_value("dn")) {
    std::string clean = jvr_engine::naming::sanitize(*dn);
    if (!clean.empty()) return clean;
  }
  return "torrent";
}

}  // namespace

void App::debrid_tick() {
  const auto net = settings::own_net();
  DebridPrint now{accounts_print(list.settings.debrid_accounts), net.proxy, net.dns, net.route};
  if (frames.debrid_fingerprint == now) return;
  frames.debrid_fingerprint = now;
  if (!links.runtime) return;
  std::vector<jvr_debrid::Account> accounts;
  for (const auto& a : list.settings.debrid_accounts) {
    if (!a.enabled) continue;
    if (auto account = a.account()) accounts.push_back(std::move(*account));
  }
  auto expected = work.debrid_first ? std::move(*work.debrid_first) : work.debrid.expect_hosts();
  work.debrid_first.reset();
  // A hand-over that throws leaves the accounts as they were; what waits for the host lists is
  // let go with its frame.
  kiln_tasks::spawn(links.runtime->executor(), "debrid accounts",
                    hand_over(work.debrid, std::move(accounts), std::move(expected)),
                    jvr_crash::logs::log_fault);
}

std::optional<std::uint64_t> App::add_remote_torrent(jvr_engine::url::Url address, fs::path folder,
                                                     model::Category category, bool now,
                                                     std::optional<std::string> name) {
  if (!list.settings.debrid_on || !list.settings.debrid_torrents) return std::nullopt;
  const auto account = work.debrid.torrent_account();
  if (!account) return std::nullopt;
  const fs::path dest = folder / name_to_send(name, address);
  const bool preexisting = deferred_rename::folder_has_any_entries(dest);
  const std::uint64_t id = push_item(std::move(address), dest, category, {}, std::nullopt,
                                     std::nullopt, {}, "from a magnet link");
  model::Item& row = *item(id);
  row.note(kiln_i18n::fill(
      i18n::t("Through {service}: the service downloads the torrent, then JVR its files"),
      {{"service", std::string(jvr_debrid::display_name(account->service))}}));
  row.preexisting_folder = preexisting;
  row.remote = model::RemoteSpec{.account = account->id, .folder = folder, .renamed = name};
  mark_changed(row);
  list.selection.set(id);
  if (now) {
    start(id, true);
  } else {
    queue_later({id}, list.settings.queue_panel_later);
  }
  links.list_dirty = true;
  return id;
}

std::optional<std::uint64_t> App::debrid_shortcut(std::string_view source) {
  if (!list.settings.debrid_on || !list.settings.debrid_torrents) return std::nullopt;
  if (!work.debrid.torrent_account()) return std::nullopt;
  const std::string trimmed(kiln_text::trim_ascii(source));
  if (!jvr_torrent::Source::magnet(trimmed)) return std::nullopt;
  auto address = jvr_engine::url::Url::parse(trimmed);
  if (!address) return std::nullopt;
  const model::Category torrents(model::Category::Tag::Torrents);
  return add_remote_torrent(
      std::move(*address),
      model::category_folder(torrents, list.download_dir.path, list.settings.category_dirs),
      torrents, true, std::nullopt);
}

void App::start_remote(std::uint64_t id, bool show) {
  std::optional<std::uint64_t> limit;
  if (list.settings.speed_limit_on)
    limit = std::max<std::uint64_t>(list.settings.speed_limit_kb, 1) * kCloudKb;
  model::Item* row = item(id);
  if (!row || !row->remote) return;
  const jvr_engine::url::Url address = row->url;
  const model::RemoteSpec spec = *row->remote;
  if (row->own_limit) limit = row->own_limit;
  if (!links.runtime) {
    set_status(*row, model::Status::Error);
    row->error = "The download engine is not running";
    return;
  }
  RequestParts parts = request_parts(address, std::nullopt, {}, true);
  parts.options.speed_limit = limit;
  jvr_debrid::torrents::Order order{
      .options = std::move(parts.options),
      .url = address,
      .folder = spec.folder,
      .transfer = spec.transfer,
      .renamed = spec.renamed,
      .interval = kCloudInterval,
      .account = spec.account,
  };
  auto job = jvr_debrid::torrents::RemoteTorrent::start(links.runtime->executor(), work.debrid,
                                                        std::move(order));
  row = item(id);
  if (!row) return;
  row->note(spec.transfer ? "Resumed" : "Started");
  row->live.reset();
  row->live = std::make_shared<model::Live>(
      model::Job(model::Job::Remote{std::make_shared<debrid::Cloud>(std::move(job))}),
      row->downloaded);
  set_status(*row, model::Status::Downloading);
  row->error.reset();
  row->last_try = model::now_stamp();
  links.list_dirty = true;
  if (show) show_progress_window(id);
}

void App::release_link(std::uint64_t id) {
  if (model::Item* row = item(id)) release_link(*row);
}

void App::release_link(model::Item& row) {
  if (!list.settings.debrid_on || row.direct) return;
  if (row.remote || row.video || row.torrent || row.gallery) return;
  if (row.debrid_items.empty() || !links.runtime) return;
  // Only what this row's own unlocks made: another row of the same address may still need its
  // item, and the user's own stay.
  std::vector<jvr_engine::unlock::Kept> kept = std::exchange(row.debrid_items, {});
  // A release is a courtesy to the service: one that throws is only logged.
  kiln_tasks::spawn(links.runtime->executor(), "debrid release",
                    debrid::release(work.debrid, std::move(kept)), jvr_crash::logs::log_fault);
  mark_changed(row);
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app
