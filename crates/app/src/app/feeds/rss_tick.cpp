// The controller's feed work of every pass: the reported fetches and look-ups applied, the due
// feeds started, the store saved, and a failed save told.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "app/core/debug_text.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/rss/file.hpp"
#include "skerrydownloadmanager/torrentdlg/torrent_add.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// The text is translated first and filled afterwards, so the lookup sees the fixed sentence. A
// translation has to keep the names in braces, such as {title}, for the values to find their
// place.
std::string filled(std::string_view text, std::initializer_list<kiln_i18n::Pair> pairs) {
  return kiln_i18n::fill(i18n::t(text), pairs);
}

}  // namespace

void App::rss_tick() {
  // A clock set before 1970 counts as 0, so the store is never handed a negative time.
  const std::int64_t now = std::max<std::int64_t>(unix_now(), 0);
  bool fetched = false;
  for (RssEvent& event : work.rss_events->take()) {
    if (auto* done = std::get_if<RssEvent::Fetched>(&event.what)) {
      // Frees the id that rss_fetch marked. This comes before the due feeds are started further
      // down, so a feed whose answer has just been applied can be fetched again in the same pass.
      work.rss_fetches.erase(done->feed);
      fetched = true;
      if (done->result) {
        // The store takes the parsed feed and hands back the entries its rules want. Each starts a
        // look-up, whose answer reaches rss_add in a later pass.
        for (rss::Pick& pick : work.rss.fetched(done->feed, std::move(*done->result), now))
          rss_look_up(pick.rule, done->feed, pick.article);
      } else {
        log().warn("rss: feed {}: {}", done->feed, done->result.error());
        work.rss.failed(done->feed, std::move(done->result.error()), now);
      }
    } else {
      rss_add(std::move(std::get<RssEvent::LookedUp>(event.what)));
    }
  }
  // Asked after the events are applied, so that the times just recorded by fetched and failed
  // count.
  for (const std::uint64_t id : work.rss.due(now))
    rss_fetch(id);
  // One save covers all the fetches of this pass, however many feeds answered. Look-ups don't set
  // the flag, because rss_add saves for itself.
  if (fetched) save_rss();
  if (auto outcome = links.rss_saver.outcome(); outcome && outcome->error) {
    log().warn("rss: not saved: {}", *outcome->error);
  }
}

void App::rss_add(RssEvent::LookedUp event) {
  const rss::Rule* found = work.rss.rule(event.rule);
  // The rule can be deleted while the look-up runs. Its result is then dropped without a note.
  if (!found) return;
  const rss::Rule rule = *found;
  const std::int64_t now = std::max<std::int64_t>(unix_now(), 0);
  const std::string title = i18n::isolate(event.title);
  if (!event.result) {
    log().warn("rss: rule {}: {}: {}", debug_quoted(rule.name), event.title, event.result.error());
    work.rss.note(now, filled("{title}: not added: {error}",
                              {{"title", title}, {"error", event.result.error()}}));
    save_rss();
    return;
  }
  jvr_torrent::Meta& meta = *event.result;
  // The hash decides, not the title, so one torrent offered by two feeds or under two names is
  // added once.
  if (torrent_hashes(list.items).contains(meta.hash)) {
    work.rss.note(now, filled("{title}: already in the list", {{"title", title}}));
    save_rss();
    return;
  }
  // A rule folder of nothing but blanks counts as none, and the torrent category's folder is used.
  const std::string_view own = kiln_text::trim_unicode(rule.folder);
  const model::Category torrents = model::Category::Tag::Torrents;
  const fs::path folder = !own.empty() ? fs::path(own)
                                       : model::category_folder(torrents, list.download_dir.path,
                                                                list.settings.category_dirs);
  if (!meta.existing_in(folder).empty()) {
    log().warn("rss: rule {}: {}: its files are already in {}", debug_quoted(rule.name),
               event.title, folder.string());
    work.rss.note(now, filled("{title}: not added: files of its names are already in {folder}",
                              {{"title", title}, {"folder", i18n::ltr(folder.string())}}));
    save_rss();
    return;
  }
  // Copied before meta is moved into the call below, since the new row is searched for by this
  // hash afterwards.
  const std::string hash = meta.hash;
  add_torrent(torrentdlg::TorrentAdd{
      .meta = std::move(meta),
      .folder = folder,
      .category = torrents,
      .now = !rule.later,
      .quiet = true,
  });
  const std::string name = i18n::isolate(rule.name);
  work.rss.note(now, filled("{title}: added by {rule}", {{"title", title}, {"rule", name}}));
  save_rss();
  const auto row = std::ranges::find_if(
      list.items, [&](const model::Item& r) { return r.torrent && r.torrent->hash == hash; });
  // The torrent may have got no row. The store's note is saved by then, and only the note on the
  // row is left out.
  if (row == list.items.end()) return;
  const rss::Feed* feed = work.rss.feed(event.feed);
  row->note(filled("Added by the RSS rule {rule} from {feed}",
                   {{"rule", name}, {"feed", i18n::isolate(feed ? feed->name() : "")}}));
  mark_changed(*row);
  links.list_dirty = true;
}

// Encodes the store now and queues the text. How the write went is read by a later rss_tick
// through rss_saver.outcome. While work.rss_hold is set nothing is written, and its text is logged
// at each attempt.
void App::save_rss() {
  const auto path = rss::Store::path();
  if (!path) return;
  if (work.rss_hold) {
    log().warn("{}", *work.rss_hold);
    return;
  }
  links.rss_saver.queue(*path, rss::encode(work.rss));
}

}  // namespace skerrydownloadmanager::app
