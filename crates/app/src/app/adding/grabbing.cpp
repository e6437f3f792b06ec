// The link grabber's side of the controller: links shown in it, their checks and page reads
// on the runtime, and the picked packages turned into downloads.
#include <asio/strand.hpp>

#include "app/core/app_log.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/download/page_links.hpp"
#include "jvr_engine/download/probe.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_toolkit/context.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/app/request_parts.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
namespace download = jvr_engine::download;
using grabber::LinkState;

// The longest wait between frames while checks are under way, about four frames a second.
constexpr auto kCheckFrame = std::chrono::milliseconds(250);

// The command a request for the row is built from: what the page handed over with the link.
jvr_ipc::Command request_of(const transfer::Imported& row) {
  jvr_ipc::Command request;
  request.referer = row.referer;
  request.cookies = row.cookie;
  request.user_agent = row.user_agent;
  request.is_private = row.private_window;
  return request;
}

// Sorts a probe's result into what the grabber shows. A 404 becomes Offline with its code, 403
// asks for a login, and 429 or a throttled probe is Busy. Any other error, such as a 500, is
// Failed with its description.
std::variant<grabber::Answer, LinkState> checked(
    const std::expected<download::ProbeInfo, download::Error>& got) {
  if (got) return grabber::Answer{got->size, got->name, got->page};
  const download::Error& error = got.error();
  if (const auto* status = error.get_if<download::Error::Status>()) {
    switch (status->code) {
      case 401:
      case 403:
        return LinkState{LinkState::NeedsLogin{}};
      case 404:
      case 410:
        return LinkState{LinkState::Offline{status->code}};
      case 429:
      case 503:
        return LinkState{LinkState::Busy{}};
      default:
        break;
    }
  }
  if (error.is<download::Error::Throttled>()) return LinkState{LinkState::Busy{}};
  return LinkState{LinkState::Failed{errors::describe(error)}};
}

// The parameters are taken by value because the coroutine runs on after grabber_checks has
// returned; references to its locals would dangle.
asio::awaitable<void> check(std::shared_ptr<grabber::CheckSlot> slot, tk::RepaintHandle repaint,
                            jvr_engine::url::Url address, RequestParts parts) {
  auto probing =
      download::probe(std::move(address), std::move(parts.headers), std::move(parts.options));
  auto got = co_await std::move(probing);
  {
    // The lock covers only the store. It is never held across the co_await, where it would block
    // the frame for as long as the server takes.
    std::lock_guard guard(slot->lock);
    slot->value = checked(got);
  }
  repaint.request();
}

// Stores a result in both cases: a page that couldn't be read gives an empty list, so the slot is
// filled and the read counts as done.
asio::awaitable<void> read(std::shared_ptr<grabber::ReadSlot> slot, tk::RepaintHandle repaint,
                           jvr_engine::url::Url address, transfer::Imported page,
                           RequestParts parts) {
  auto reading =
      download::page_links(std::move(parts.options), std::move(address), std::move(parts.headers));
  auto got = co_await std::move(reading);
  std::vector<transfer::Imported> rows;
  if (got) {
    log().info("{}", i18n::tn_english(got->links.size(), "link grabber: {n} link on a page",
                                      "link grabber: {n} links on a page"));
    for (const auto& found : got->links) {
      transfer::Imported row;
      row.url = found.str();
      // The referer is the address the page was finally read from, after redirects. The page's
      // user agent and private flag go along to its links, its cookie doesn't.
      row.referer = got->final_url.str();
      row.user_agent = page.user_agent;
      row.private_window = page.private_window;
      rows.push_back(std::move(row));
    }
  } else {
    log().info("link grabber: a page couldn't be read: {}", got.error().text());
  }
  {
    std::lock_guard guard(slot->lock);
    slot->value = std::move(rows);
  }
  repaint.request();
}

}  // namespace

void App::show_import(const std::vector<transfer::Imported>& rows, std::string_view source) {
  std::vector<std::string> listed;
  listed.reserve(list.items.size());
  for (const model::Item& row : list.items)
    listed.push_back(row.url.str());
  // Only the first batch creates the window, with the settings of that moment. Later batches join
  // the links already in it.
  if (!windows.grabber) {
    windows.grabber.emplace(list.download_dir.path, list.settings.category_dirs,
                            list.settings.grabber_hide_pages, list.settings.extract_delete);
  }
  windows.grabber->add(rows, listed, source);
}

void App::grabber_checks() {
  if (!windows.grabber || !links.runtime) return;
  const tk::RepaintHandle repaint = links.ctx ? links.ctx->repaint_handle() : tk::RepaintHandle{};
  for (auto& due : windows.grabber->to_check()) {
    // The slot is shared between the link and the running check, so the check can still store its
    // answer if the window is closed meanwhile.
    auto slot = windows.grabber->links[due.index].check;
    // Built before the spawn below, which moves the address out of due.
    RequestParts parts = request_parts(due.url, std::nullopt, request_of(due.row), false);
    // A check that throws ends as a failed check, never as one that stays pending.
    auto failed = [slot, repaint](const kiln_tasks::Fault& fault) {
      jvr_crash::logs::log_fault(fault);
      {
        std::lock_guard guard(slot->lock);
        slot->value = LinkState{LinkState::Failed{
            std::string(i18n::t("Skerry Download Manager hit an internal error"))}};
      }
      repaint.request();
    };
    // Each check gets a strand of its own: checks run side by side, but the steps of one never
    // overlap.
    kiln_tasks::spawn(asio::make_strand(links.runtime->context()), "grabber check",
                      check(slot, repaint, std::move(due.url), std::move(parts)),
                      std::move(failed));
  }
}

void App::grabber_reads() {
  if (!windows.grabber || !links.runtime) return;
  const tk::RepaintHandle repaint = links.ctx ? links.ctx->repaint_handle() : tk::RepaintHandle{};
  for (auto& due : windows.grabber->to_read()) {
    auto slot = windows.grabber->links[due.index].read;
    // The request must be built first here too, as both the address and the row are moved into the
    // read.
    RequestParts parts = request_parts(due.url, std::nullopt, request_of(due.row), false);
    // A read that throws found no links, as one the page refused.
    auto failed = [slot, repaint](const kiln_tasks::Fault& fault) {
      jvr_crash::logs::log_fault(fault);
      {
        std::lock_guard guard(slot->lock);
        slot->value = std::vector<transfer::Imported>();
      }
      repaint.request();
    };
    kiln_tasks::spawn(asio::make_strand(links.runtime->context()), "grabber read",
                      read(slot, repaint, std::move(due.url), std::move(due.row), std::move(parts)),
                      std::move(failed));
  }
}

void App::grabber_step() {
  if (!windows.grabber) return;
  // Links found by finished page reads go in first, so they can be checked in this same pass.
  for (const auto& rows : windows.grabber->pages_read())
    show_import(rows, "");
  // With the setting off no new read or check is begun, but answers of those already running are
  // still taken below.
  if (list.settings.grabber_check) {
    grabber_reads();
    grabber_checks();
  }
  windows.grabber->follow_categories();
  windows.grabber->take_answers();
  if (windows.grabber->checking()) {
    // The smaller value wins: a frame due in 100 ms stays, one due in a second is brought forward
    // to 250 ms.
    next_frame_ = std::min<Clock::duration>(next_frame_, kCheckFrame);
    if (links.ctx) links.ctx->repaint_handle().request(kCheckFrame);
  }
}

// No value closes the window and adds nothing, false adds the picked links to the queue, and true
// also starts the queue. The window is taken out first, so it is already closed while the rows are
// added.
void App::grabber_done(std::optional<bool> start) {
  auto open = std::exchange(windows.grabber, std::nullopt);
  if (open && start) add_grabbed(open->picked(), *start);
}

void App::add_grabbed(const std::vector<grabber::Picked>& picked, bool start) {
  // Each package's tag is new: above every download's id and every package's.
  std::uint64_t next_package = links.next_id;
  // Package ids are not drawn from links.next_id, so an earlier package can lie above it. With
  // next_id at 12 and a row tagged 15, the first new package gets 16.
  for (const model::Item& row : list.items) {
    next_package = std::max(next_package, row.id + 1);
    if (row.package) next_package = std::max(next_package, row.package->id + 1);
  }
  std::vector<std::uint64_t> added;
  std::size_t magnets = 0;
  for (const grabber::Picked& package : picked) {
    const model::PackageTag tag{.id = next_package++,
                                .name = package.name,
                                .extract = package.extract,
                                .delete_after = package.delete_archives,
                                .password = package.password};
    for (const auto& link : package.links) {
      const std::string_view text = kiln_text::trim_ascii(link.row.url);
      if (transfer::magnet_hash(text)) {
        // Magnet links go to the torrent window's look-up.
        jvr_ipc::Command command = request_of(link.row);
        command.url = std::string(text);
        windows.pending_windows.main = true;
        windows.pending_windows.torrents.push_back(std::move(command));
        ++magnets;
        continue;
      }
      auto url = jvr_engine::url::Url::parse(text);
      // Text that is no address, or one the engine can't download, is passed over and the rest of
      // the package goes on.
      if (!url || !download::supported(*url)) continue;
      const model::Category category = model::Category::of(link.name);
      const fs::path into = package.folder.empty()
                                ? model::category_folder(category, list.download_dir.path,
                                                         list.settings.category_dirs)
                                : package.folder;
      // The list already holds the rows added earlier in this loop, so two picked links with the
      // same name get different places, the second one numbered.
      auto dest = new_place(list.items, into, link.name);
      const std::uint64_t id = push_item(std::move(*url), std::move(dest), category, {}, link.size,
                                         std::nullopt, request_of(link.row), "by Link grabber");
      // push_item appends at the end, so back() is the row just added.
      list.items.back().package = tag;
      if (!link.size) list.items.back().name_from_url = true;
      mark_changed(list.items.back());
      added.push_back(id);
    }
  }
  // What was picked together finishes together: one group under the first added row.
  if (added.size() >= 2) {
    group(added);
  } else if (added.size() == 1 && magnets > 0) {
    // One file picked along with magnet links forms a group by itself, under its own id. A single
    // file without magnets stays ungrouped.
    if (model::Item* row = item(added.front())) {
      row->group = added.front();
      mark_changed(*row);
    }
  }
  // The rows are queued whether or not they are to start. The queue is started only if a row was
  // added, so a pick of magnets alone leaves it as it is.
  queue_later(added, false);
  if (start && !added.empty()) start_queue(0);
}

}  // namespace skerrydownloadmanager::app
