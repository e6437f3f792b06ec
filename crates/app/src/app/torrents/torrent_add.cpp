// Turning a torrent's metadata into a row of the list, and the torrents that remote requests
// and headless adds hand over, added once their metadata has come.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "app/outside/error_line.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/names.hpp"
#include "jvr_torrent/renames.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/torrent_error.hpp"
#include "jvr_torrent/torrents.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerry_rename/refusal.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/torrentdlg/torrent_add.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"
#include "skerrydownloadmanager/torrents/look_up.hpp"
#include "skerrydownloadmanager/torrents/waiting.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
namespace renames = jvr_torrent::rename_plugin;
namespace api = jvr_ipc::api;

// Picks the files to download; without a choice, every file except padding. The choice holds
// positions in the full meta.files, padding included: with a, padding, b the choice {2} gives b.
// The pointers lead into meta.files, so meta must outlive the result unchanged.
std::vector<const jvr_torrent::FileEntry*> chosen_files(
    const jvr_torrent::Meta& meta, const std::optional<std::vector<std::uint64_t>>& files) {
  std::vector<const jvr_torrent::FileEntry*> out;
  for (std::size_t i = 0; i < meta.files.size(); ++i) {
    if (meta.files[i].padding) continue;
    if (files && std::ranges::find(*files, i) == files->end()) continue;
    out.push_back(&meta.files[i]);
  }
  return out;
}

// Compares part by part, so "a//b" equals "a/b", while a difference in case still counts.
bool same_parts(const fs::path& a, const fs::path& b) {
  return std::ranges::equal(a, b);
}

// A single-file torrent's name as the user left it: a new one is remembered for the session's
// storage, the torrent's own one forgets an older rename.
void record_rename(const jvr_torrent::Meta& meta, const torrents::Session& session) {
  const auto folder = torrent_rename::session_dir();
  if (!folder) return;
  // The whole torrent is counted, not the user's choice: three files with one chosen is not a
  // single-file torrent.
  const auto singles = chosen_files(meta, std::nullopt);
  if (singles.size() != 1) return;
  // Trimmed and lower-cased, so that one torrent has one entry however its hash was written.
  const std::string key = kiln_text::ascii_lower(kiln_text::trim_ascii(meta.hash));
  const fs::path current = fs::path(singles.front()->path);
  const auto own = renames::original_single_file_path(meta.bytes);
  // Back at its own name, the torrent must lose its older rename both in the stored map and in a
  // running session, or the old name would still apply.
  if (own && same_parts(fs::path(*own), current)) {
    torrent_rename::on_forget_torrent(key);
    if (session) session->forget_rename(key);
    return;
  }
  const std::string wanted(kiln_text::trim_ascii(singles.front()->path));
  // The name becomes a path under the download folder, so one that fails the relative-path check
  // is not recorded.
  if (key.empty() || !jvr_torrent::check_relative_path(wanted)) return;
  // The whole map is loaded, changed and written back, which keeps the other torrents' renames.
  auto map = renames::load_disk_map(*folder);
  map[key] = wanted;
  renames::save_disk_map(*folder, map);
  if (session) session->remember_rename(key, wanted);
}

// The name a cloud service is to give the torrent: only a single file the user renamed has one.
std::optional<std::string> renamed_single(const jvr_torrent::Meta& meta) {
  const auto singles = chosen_files(meta, std::nullopt);
  if (singles.size() != 1) return std::nullopt;
  const auto own = renames::original_single_file_path(meta.bytes);
  const fs::path current(singles.front()->path);
  // When the original name cannot be read from the metadata, the present name is taken as a
  // rename. Only its last part is returned, without folders.
  if (own && same_parts(fs::path(*own), current)) return std::nullopt;
  std::string name = current.filename().string();
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

// Returns true and the row's id only for a torrent added to this list as a local download. False
// with 0 stands both for a hand-over to the debrid account and for a failure, so a caller who
// needs to know which must look further, as settle_torrent does.
std::pair<bool, std::uint64_t> App::add_torrent(torrentdlg::TorrentAdd add) {
  const jvr_torrent::Meta& meta = add.meta;
  record_rename(meta, work.torrents->get());
  if (list.settings.debrid_on && list.settings.debrid_torrents && work.debrid.torrent_account()) {
    std::optional<jvr_engine::url::Url> address;
    // A torrent that yields no usable magnet link skips the hand-over and is added locally below.
    if (const auto link = jvr_torrent::magnet_link(meta.bytes)) {
      if (auto parsed = jvr_engine::url::Url::parse(*link)) address = std::move(*parsed);
    }
    if (address) {
      add_remote_torrent(std::move(*address), add.folder, add.category, add.now,
                         renamed_single(meta));
      return {false, 0};
    }
  }

  // The torrent is saved before its row is made, so a failed save leaves no row behind.
  if (auto saved = torrents::save_torrent(meta.hash, meta.bytes); !saved) {
    windows.notice =
        Notice{"Add torrent", kiln_i18n::fill(i18n::t("The torrent could not be saved: {error}"),
                                              {{"error", saved.error()}})};
    return {false, 0};
  }
  const fs::path folder = meta.folder_in(add.folder);
  const fs::path dest = torrents::dest_for(meta, add.folder, add.files);
  const auto files = chosen_files(meta, add.files);
  bool preexisting = false;
  // Checked before the row can start, because afterwards the folder would also hold the download's
  // own files. Those the torrent itself lists are passed along, so that only other files make the
  // folder count as there before.
  if (dest == folder && deferred_rename::folder_has_any_entries(folder)) {
    std::vector<fs::path> paths;
    for (const auto* file : files)
      paths.push_back(folder / fs::path(file->path));
    preexisting = deferred_rename::folder_has_untracked_files(folder, paths);
  }
  std::uint64_t size = 0;
  for (const auto* file : files)
    size += file->size;
  auto address = jvr_engine::url::Url::parse(torrents::row_address(meta));
  if (!address) {
    log().warn("add torrent: no address for {}", meta.hash);
    return {false, 0};
  }
  const std::uint64_t id =
      push_item(std::move(*address), dest, add.category, {}, size, std::nullopt, {},
                add.from_magnet ? "from a magnet link" : "from a torrent file");
  model::Item& row = *item(id);
  row.torrent = torrents::TorrentSpec{
      .hash = meta.hash,
      .files = add.files,
      .folder = folder,
      .in_order = add.in_order,
      .ends_first = true,
  };
  note_live(row);
  row.preexisting_folder = preexisting;
  // Stored ahead of the start below, so the known peers are in place when it runs.
  if (!meta.peers.empty()) work.first_peers[meta.hash] = meta.peers;
  list.selection.set(id);
  // Starting now wins over a queue. A queue index past the end of the list is treated like none,
  // and the row goes to queue_later.
  if (add.now) {
    start(id, !add.quiet);
  } else if (add.queue && *add.queue < list.queues.size()) {
    list.queues[*add.queue].items.push_back(id);
  } else {
    queue_later({id}, list.settings.queue_panel_later);
  }
  links.list_dirty = true;
  return {true, id};
}

// Hands back a slot in either case. Without a runtime it is already filled with an error, so
// remote_torrents_tick reports that like any other failed look-up.
std::shared_ptr<torrents::LookupSlot> App::look_up_torrent(
    const jvr_torrent::Source& source, std::shared_ptr<jvr_torrent::Lookup> lookup) {
  if (!links.runtime) {
    auto slot = std::make_shared<torrents::LookupSlot>();
    slot->fill(std::unexpected(std::string("The download engine is not running")));
    return slot;
  }
  return torrents::look_up_source(links.runtime->executor(), source, *work.torrents,
                                  session_hashes(), std::move(lookup));
}

// Adds a torrent whose metadata has come and answers with one line, either the added row's id or
// an error with its code. Both refusals are made before add_torrent, so they leave the list
// untouched.
std::string App::settle_torrent(jvr_torrent::Meta meta, const RemoteTorrent& asked) {
  const auto refused = [&](const std::string& why, std::string_view code) {
    log().warn("{}: {}: {}", asked.source, meta.name, why);
    return error_line(why, std::string(code));
  };
  if (torrent_hashes(list.items).contains(meta.hash))
    return refused("This torrent is already in the download list", "already-listed");
  const model::Category category = asked.category.value_or(model::Category::Tag::Torrents);
  const fs::path folder =
      model::category_folder(category, list.download_dir.path, list.settings.category_dirs);
  if (!meta.existing_in(folder).empty())
    return refused("the torrent's files are already in " + folder.string(), "files-exist");
  // Counted beforehand to tell a debrid hand-over from a failure, since add_torrent returns false
  // for both. With 5 rows before and 6 after, the last row is the one the account took.
  const std::size_t rows = list.items.size();
  const auto [local, id] = add_torrent(torrentdlg::TorrentAdd{
      .queue = asked.queue,
      .meta = std::move(meta),
      .folder = folder,
      .category = category,
      .now = !asked.later,
      .from_magnet = asked.from_magnet,
      .quiet = true,
  });
  if (local) return api::line(api::AddAnswer::added(id));
  // A debrid account took it as a row of its own.
  if (list.items.size() > rows) return api::line(api::AddAnswer::added(list.items.back().id));
  const std::string why = windows.notice && windows.notice->message
                              ? *windows.notice->message
                              : std::string("the torrent could not be added");
  log().warn("{}: {}: {}", asked.source, asked.asked, why);
  return error_line(why, "not-saved");
}

// Only a magnet gets a record for the next start. Failing to write it is logged, and the look-up
// still goes on, with waiting.kept left as it came.
void App::wait_for_torrent(RemoteTorrent waiting, jvr_torrent::Source source) {
  if (const auto* magnet = source.get_if<jvr_torrent::Source::Magnet>()) {
    torrents::Waiting record{.hash = waiting.hash,
                             .magnet = magnet->link,
                             .source = std::string(waiting.source),
                             .later = waiting.later};
    if (waiting.category) record.category = std::string(waiting.category->key());
    // The queue is recorded by name, because its position may differ in the next run.
    if (waiting.queue < list.queues.size()) record.queue = list.queues[waiting.queue].name;
    if (auto kept = torrents::keep_waiting(record); kept) {
      waiting.kept = record.hash;
    } else {
      log().warn("{}: {}: its look-up could not be kept for the next start: {}", waiting.source,
                 waiting.asked, kept.error());
    }
  }
  waiting.slot = look_up_torrent(source, waiting.lookup);
  work.remote_lookups.push_back(std::move(waiting));
}

// Puts the look-ups recorded by an earlier run back to work. The flag is set first and checked by
// remote_torrents_tick, so this happens once per run and only when a runtime is there.
void App::take_up_waiting() {
  work.waiting_taken_up = true;
  const std::set<std::string> listed = torrent_hashes(list.items);
  for (auto& record : torrents::kept_waiting()) {
    auto magnet = jvr_torrent::Source::magnet(record.magnet);
    // A row that a kill left its record behind is there already: it is not added twice.
    if (!magnet || listed.contains(record.hash)) {
      torrents::drop_waiting(record.hash);
      continue;
    }
    // A queue that was not recorded, or whose name is gone, becomes the first one.
    std::size_t queue = 0;
    if (record.queue) {
      const auto it = std::ranges::find(list.queues, *record.queue, &queue::Queue::name);
      if (it != list.queues.end()) queue = static_cast<std::size_t>(it - list.queues.begin());
    }
    std::optional<model::Category> category;
    for (const auto& c : model::Category::all())
      if (record.category && c.key() == *record.category) category = c;
    // The log lines name their road as before.
    std::string_view source = "command line";
    // The source is set to one of these literals instead of record.source, so the view stays valid
    // after the record is gone. An unknown text falls back to "command line".
    for (const std::string_view road : {"remote control", "browser integration"})
      if (record.source == road) source = road;
    log().info("{}: {}: its look-up goes on from the last run", source, record.magnet);
    RemoteTorrent waiting{.lookup = std::make_shared<jvr_torrent::Lookup>(),
                          .category = category,
                          .later = record.later,
                          .queue = queue,
                          .from_magnet = true,
                          .source = source,
                          .asked = record.magnet,
                          .hash = record.hash,
                          .kept = record.hash};
    waiting.slot = look_up_torrent(std::move(*magnet), waiting.lookup);
    work.remote_lookups.push_back(std::move(waiting));
  }
}

// Drops the records whose row is covered by a finished save. A save number of 0 means none is
// assigned yet, so the record stays: with saved at 5, entries numbered 0 and 6 remain and 4 goes.
// Dropping earlier could lose the torrent if the program ended before the row was on disk.
void App::drop_settled_waiting(std::uint64_t saved) {
  std::erase_if(work.settled_waiting, [&](const SettledWaiting& settled) {
    if (settled.save == 0 || settled.save > saved) return false;
    torrents::drop_waiting(settled.hash);
    return true;
  });
}

void App::remote_torrents_tick() {
  if (!work.waiting_taken_up && links.runtime) take_up_waiting();
  if (work.remote_lookups.empty()) return;
  std::vector<RemoteTorrent> waiting;
  // The list is emptied before the loop, so work.remote_lookups can change meanwhile without
  // upsetting it. Entries without an answer yet are set aside for the next tick.
  for (auto& entry : std::exchange(work.remote_lookups, {})) {
    auto result = entry.slot->take();
    if (!result) {
      waiting.push_back(std::move(entry));
      continue;
    }
    // Given up because the program stops: the record is taken up at the next start.
    if (entry.lookup && entry.lookup->given_up) continue;
    // The caller heard "waiting": what came of it is told in the log and the window.
    const std::string& asked = entry.asked;
    const auto not_added = [&](const std::string& why) {
      // A failed torrent has no row to wait for, so its record goes at once and is not tried again
      // at the next start.
      if (!entry.kept.empty()) torrents::drop_waiting(entry.kept);
      windows.notice =
          Notice{std::string(i18n::t("Add torrent")),
                 kiln_i18n::fill(i18n::t("{link}: the torrent could not be added: {error}"),
                                 {{"link", asked}, {"error", why}})};
    };
    if (!*result) {
      log().warn("{}: {}: a torrent could not be read: {}", entry.source, asked, result->error());
      not_added(result->error());
      continue;
    }
    const std::string answer = settle_torrent(std::move(**result), entry);
    // settle_torrent tells its outcome only through the answer line, so reading it as an error
    // answer separates failure from success.
    if (auto no = api::read<api::ErrorAnswer>(answer)) {
      not_added(no->error);
    } else {
      // Its record goes once a save of the list holds the row.
      if (!entry.kept.empty()) work.settled_waiting.push_back(SettledWaiting{entry.kept});
      log().info("{}: {}: added: {}", entry.source, asked, answer);
    }
  }
  // Appended, not assigned, so that look-ups added during the loop are kept.
  std::ranges::move(waiting, std::back_inserter(work.remote_lookups));
}

}  // namespace skerrydownloadmanager::app
