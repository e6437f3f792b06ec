// The torrent file list window: built from the running session or the kept .torrent and the
// disk, then drawn each frame with the choice handed on as it changes.
#include "skerrydownloadmanager/torrentfiles/torrent_files.hpp"
#include "kiln_os/regular_file.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/renames.hpp"
#include "jvr_torrent/stats.hpp"
#include "jvr_torrent/torrents.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/progress/tables.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::torrentfiles {
namespace {

namespace fs = std::filesystem;
using dialogs::body::at;
// Lists a torrent's files with their progress and lets the user change which are wanted. make
// builds the rows once, follow renews their done counts, and show paints them and edits their
// ticks. All three work on the same rows, and the complete flag set by make and follow decides how
// progress is counted and whether files can be opened. A change of choice is put in pending as a
// full new choice, while the rows already show it.
constexpr std::size_t kShownRows = 15;

// A file that can't be measured, such as one not yet created, counts as 0 bytes; the error code
// keeps the call from throwing.
std::uint64_t on_disk(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// What is done of a row: a finished download holds its chosen files whole and nothing of the
// others; otherwise the per-file count given, or without one the file's length on disk.
std::uint64_t done_of(const Row& row, bool complete, const std::vector<std::uint64_t>* progress,
                      const fs::path& folder) {
  const std::uint64_t size = row.file.size;
  if (complete) return row.chosen ? size : 0;
  // A row past the end of the list counts as 0, so an empty list gives 0 for all rows. The limit
  // to size keeps the shown share from passing 100%.
  if (progress) return std::min(row.index < progress->size() ? (*progress)[row.index] : 0, size);
  // Reads the disk once for each row, which is why follow limits how often it gets here.
  return std::min(on_disk(folder / fs::path(row.file.path)), size);
}

// Gives nothing when the read fails, and passes kMaxKeptTorrent as the bound on what is read.
std::optional<std::vector<std::uint8_t>> read_bytes(const fs::path& path) {
  auto text = kiln_os::read_own(path, jvr_torrent::kMaxKeptTorrent);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

}  // namespace

// Gives nothing when the item has no torrent, or when the session doesn't know it and the kept
// file can't be found, read or parsed.
std::optional<TorrentFiles> TorrentFiles::make(const model::Item& item,
                                               const torrents::Host& host) {
  if (!item.torrent) return std::nullopt;
  const std::string& hash = item.torrent->hash;
  std::vector<jvr_torrent::FileEntry> files;
  std::optional<std::vector<std::uint64_t>> choice;
  std::optional<std::vector<std::uint64_t>> progress;
  std::optional<jvr_torrent::SeenFiles> seen;
  const torrents::Session session = host.get();
  // With no session seen stays empty, and the list comes from the kept file instead.
  if (session) seen = session->seen_files(hash);
  if (seen) {
    files = std::move(seen->files);
    // No list of chosen files means that all are wanted, so choice stays empty and the rows below
    // are all ticked.
    if (seen->only_files)
      choice = std::vector<std::uint64_t>(seen->only_files->begin(), seen->only_files->end());
    // Set even when there are no statistics: done_of then counts 0 and does not look at the disk.
    progress.emplace();
    if (const auto stats = session->seen(hash)) *progress = stats->file_progress;
  } else {
    const auto path = torrents::torrent_file(hash);
    if (!path) return std::nullopt;
    const auto bytes = read_bytes(*path);
    if (!bytes) return std::nullopt;
    // The renames must be loaded before the files are listed, because files_from_bytes takes them
    // in with the torrent's bytes.
    jvr_torrent::rename_plugin::RenameMap renames;
    if (const auto dir = torrent_rename::session_dir()) renames.load_into_memory(*dir);
    auto listed = jvr_torrent::files_from_bytes(*bytes, renames);
    if (!listed) return std::nullopt;
    files = std::move(*listed);
    choice = item.torrent->files;
  }

  TorrentFiles out;
  out.folder = item.torrent->folder;
  out.id = item.id;
  out.complete = item.status == model::Status::Complete;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Padding files get no row, but i still counts them. With file 1 as padding, the rows 0 and 1
    // carry the indexes 0 and 2, so a row's place must not be used as a file index.
    if (files[i].padding) continue;
    Row row{.index = i, .file = files[i]};
    // Must be set before done_of is called, which reads it for finished downloads.
    row.chosen = !choice || std::ranges::find(*choice, i) != choice->end();
    // A file left out of a finished download was never fetched: ticked later, it starts at 0.
    row.done = done_of(row, out.complete, progress ? &*progress : nullptr, out.folder);
    // The total includes files that aren't chosen, so the summary describes the whole torrent.
    total += files[i].size;
    out.rows.push_back(std::move(row));
  }
  out.summary = item.file_name + "  (" + i18n::tn(out.rows.size(), "{n} file", "{n} files") + ", " +
                model::size(total) + ")";
  return out;
}

// Returns true only if a row's count changed. It is false for another item, and also when the disk
// was read too recently to look again.
bool TorrentFiles::follow(const model::Item& item, const torrents::Host& host,
                          std::chrono::steady_clock::time_point now) {
  if (item.id != id || !item.torrent) return false;
  complete = item.status == model::Status::Complete;
  std::optional<std::vector<std::uint64_t>> progress;
  if (const torrents::Session session = host.get())
    if (const auto stats = session->seen(item.torrent->hash);
        stats && !stats->file_progress.empty())
      progress = stats->file_progress;
  // Only the way through the disk is limited, to once a second. Session counts and finished
  // downloads need no disk access and are renewed on each call; the first call has no earlier time
  // and always reads.
  if (!progress && !complete) {
    if (disk_read_at && now - *disk_read_at < std::chrono::seconds(1)) return false;
    disk_read_at = now;
  }
  bool changed = false;
  for (Row& row : rows) {
    const std::uint64_t done = done_of(row, complete, progress ? &*progress : nullptr, folder);
    changed = changed || done != row.done;
    row.done = done;
  }
  return changed;
}

// The id keeps the windows of different torrents apart and stays the same from frame to frame.
std::string TorrentFiles::name() const {
  return "torrent-files-" + std::to_string(id);
}

dialogs::Outcome<dialogs::Nothing> TorrentFiles::show(tk::Ui& main) {
  const std::string window_name = name();
  crash::window(window_name);
  return dialogs::window<dialogs::Nothing>(
      main, window_name, std::string(i18n::t("Torrent files")), {548, 430}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        winui::Painter p = dialogs::body::painter(ui, corner, width);
        const auto& colours = theme::colors();
        const winui::Fitted heading = winui::text_fit(p, corner.x + 18, corner.y + 24, summary,
                                                      colours[palette::Role::text], corner.x + 528);
        winui::copyable(ui, heading.rect, "torrent-files-heading", summary, heading.cut);
        winui::readable(ui, heading.rect, "torrent-files-summary", summary);

        // Select all: unticked, only the last file stays chosen.
        bool all = std::ranges::all_of(rows, &Row::chosen);
        bool changed = false;
        if (winui::checkbox_light_until(ui, corner.x + 20, corner.y + 327, all, "Select all", true)
                .clicked) {
          for (Row& row : rows)
            row.chosen = all;
          if (!all && !rows.empty()) rows.back().chosen = true;
          changed = true;
        }

        // Taken after Select all, which sets changed itself, so the comparison further down finds
        // only what a click on a row did.
        std::vector<bool> before;
        std::vector<std::vector<std::string>> texts;
        for (const Row& row : rows) {
          before.push_back(row.chosen);
          const double fraction =
              row.file.size == 0 ? 1.0 : double(row.done) / double(row.file.size);
          texts.push_back(
              {row.file.path, model::size(row.file.size),
               row.chosen ? i18n::percent(fraction, 1) : std::string(i18n::t("Skipped"))});
        }
        // files_table needs bools that lie side by side in memory, which the packed
        // std::vector<bool> can't offer.
        const auto ticked = std::make_unique<bool[]>(rows.size() + 1);
        for (std::size_t i = 0; i < rows.size(); ++i)
          ticked[i] = rows[i].chosen;
        if (!icons) icons = std::make_shared<tk::Images>(ui.context());
        // The table draws its frame 273 and its rows 299 below the given y, so taking off 237 puts
        // them at 36 and 62 in this window.
        if (const auto clicked =
                progress::files_table(ui, p, corner.x, corner.y - 237, "torrent-files", texts,
                                      {ticked.get(), rows.size()}, kShownRows, *icons);
            clicked && *clicked < rows.size()) {
          rows[*clicked].chosen = !rows[*clicked].chosen;
          // Unticking the only chosen file is undone at once, so at least one stays chosen.
          if (std::ranges::none_of(rows, &Row::chosen)) rows[*clicked].chosen = true;
        }

        // A finished download's file opens on a double click.
        const auto open_row = [&](std::size_t r) {
          // The check catches a double click on the empty space below the last row.
          if (r < rows.size()) dialogs::open_download(folder / fs::path(rows[r].file.path), false);
        };
        if (complete) {
          // The area starts right of the tick boxes and ends where the scroll bar begins, so
          // double clicks on those don't open a file. It only senses hovering.
          const tk::Response area =
              ui.interact(at(corner, width, 42, 62, 511 - 42, 315 - 62),
                          tk::Id::with(ui.viewport_id(), "torrent-files-open"), tk::Sense::hover());
          if (area.double_clicked && area.pointer_pos) {
            // files_table has stored the first shown row under this same name, so the name must
            // match the one passed above.
            const std::uint64_t first =
                ui.memory().get<std::uint64_t>(progress::table_id(ui, "torrent-files")).value_or(0);
            open_row(std::size_t(first) +
                     std::size_t(std::floor((area.pointer_pos->y - corner.y - 62) / 17)));
          }
        }

        // With several files there is no single one to open, so the button works only for a
        // finished download of one file, which is row 0.
        const bool can_open = complete && rows.size() == 1;
        if (winui::button(ui, at(corner, width, 18, 407, 75, 22), "Open",
                          can_open ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false,
                          false, 0)
                .clicked &&
            can_open)
          open_row(0);
        if (winui::button(ui, at(corner, width, 380, 407, 75, 22), "Open folder",
                          winui::ButtonKind::normal, false, false, 0)
                .clicked)
          dialogs::show_download_in_folder(folder, false);
        const tk::Response close = winui::button(ui, at(corner, width, 458, 407, 72, 22), "Close",
                                                 winui::ButtonKind::normal, false, false, 0);
        if (close.clicked || winui::escape_pressed(ui)) return dialogs::Closed{};

        for (std::size_t i = 0; i < rows.size(); ++i)
          if (rows[i].chosen != before[i]) changed = true;
        // The choice is built anew from all rows and replaces one still waiting in pending. It
        // holds file indexes, not row numbers, and the total size of the chosen files.
        if (changed) {
          Choice c;
          c.all = std::ranges::all_of(rows, &Row::chosen);
          for (const Row& row : rows)
            if (row.chosen) {
              c.chosen.push_back(row.index);
              c.size += row.file.size;
            }
          pending = std::move(c);
        }
        return dialogs::Open{};
      },
      owner);
}

}  // namespace skerrydownloadmanager::torrentfiles
