// The main window's file dialogs: Import, Export and Move/Rename ask under a key, the frame hands
// the request to the picker plug-in and later takes the answer in, never waiting for a dialog.
#include <algorithm>
#include <array>

#include "app/core/app_log.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kImportKey = "app-import";
constexpr std::string_view kExportEf2Key = "app-export-ef2";
constexpr std::string_view kExportTxtKey = "app-export-txt";
constexpr std::string_view kMoveOneKey = "app-move-rename";
constexpr std::string_view kMoveManyKey = "app-move-many";
constexpr std::string_view kThemeFileKey = "app-theme-file";
constexpr std::string_view kTorrentKey = "app-torrent-file";

// The order in which answers are taken in when several came in one frame.
constexpr std::array<std::string_view, 7> kAnswerOrder = {
    kExportEf2Key, kExportTxtKey, kImportKey, kMoveOneKey,
    kMoveManyKey,  kThemeFileKey, kTorrentKey};

// The dialog under the key as the picker table describes it.
Pick table_pick(std::string_view key) {
  winui::PickRequest r = *winui::picker(key);
  return Pick{.kind = std::string(key),
              .title = r.title.value_or(std::string()),
              .folder = {},
              .name = std::move(r.file_name),
              .filters = std::move(r.filters)};
}

bool holds_ef2(const jvr_platform::DialogFilter& filter) {
  return std::ranges::find(filter.extensions, "ef2") != filter.extensions.end();
}

bool every_file(const jvr_platform::DialogFilter& filter) {
  return std::ranges::find(filter.extensions, "*") != filter.extensions.end();
}

winui::PickJob job_for(const Pick& pick) {
  if (pick.kind == kMoveManyKey) return winui::move_many_job_in(pick.folder);
  winui::PickRequest r{.kind = winui::picker(pick.kind)->kind,
                       .title = pick.title,
                       .filters = pick.filters,
                       .folder = std::nullopt,
                       .file_name = pick.name};
  if (!pick.folder.empty()) r.folder = pick.folder;
  return winui::job_of(std::move(r));
}

}  // namespace

void App::import_list(bool ef2) {
  if (std::ranges::find(windows.picks, kImportKey, &Pick::kind) != windows.picks.end()) return;
  Pick pick = table_pick(kImportKey);
  // An EF2 import offers EF2 files; a list import the other list files. Both offer every file.
  std::erase_if(pick.filters, [ef2](const jvr_platform::DialogFilter& f) {
    return !every_file(f) && holds_ef2(f) != ef2;
  });
  windows.picks.push_back(std::move(pick));
}

void App::export_list(bool ef2) {
  const std::string_view key = ef2 ? kExportEf2Key : kExportTxtKey;
  if (std::ranges::find(windows.picks, key, &Pick::kind) != windows.picks.end()) return;
  windows.picks.push_back(table_pick(key));
}

void App::pick_torrent_file() {
  if (std::ranges::find(windows.picks, kTorrentKey, &Pick::kind) != windows.picks.end()) return;
  windows.picks.push_back(table_pick(kTorrentKey));
}

void App::export_to(const fs::path& path, bool ef2) {
  const transfer::ExportChoice choice{
      .format = ef2 ? transfer::Format::Ef2 : transfer::Format::PlainText, .cookies = false};
  if (auto error = transfer::export_to(path, list.items, choice)) {
    windows.notice = Notice{std::string(i18n::t("Export")), std::move(*error)};
    return;
  }
  log().info(
      "{}", i18n::tn_english(list.items.size(), "exported {n} download", "exported {n} downloads"));
}

void App::pick_theme_file() {
  if (std::ranges::find(windows.picks, kThemeFileKey, &Pick::kind) != windows.picks.end()) return;
  Pick pick = table_pick(kThemeFileKey);
  // Where a pywal colours file is, other colour files usually are too.
  std::error_code ec;
  if (const auto pywal = themefile::pywal_file(); pywal && fs::is_regular_file(*pywal, ec))
    pick.folder = pywal->parent_path();
  windows.picks.push_back(std::move(pick));
}

void App::start_picks(tk::Ui& ui) {
  for (Pick& pick : windows.picks) {
    if (pick.started) continue;
    pick.started = true;
    winui::start_pick(ui, pick.kind, job_for(pick));
  }
}

void App::poll_picks(tk::Ui& ui) {
  for (const std::string_view key : kAnswerOrder) {
    const auto asked = std::ranges::find(windows.picks, key, &Pick::kind);
    if (asked == windows.picks.end() || !asked->started) continue;
    std::optional<winui::PickAnswer> answer = winui::answered(ui, key);
    if (!answer) continue;  // the dialog is still open
    if (key == kMoveOneKey) {
      move_picked(*answer);
      continue;
    }
    if (key == kMoveManyKey) {
      move_many_picked(*answer);
      continue;
    }
    windows.picks.erase(asked);
    if (!*answer) continue;  // cancelled
    if (key == kThemeFileKey) {
      add_theme_file(ui.context(), **answer);
    } else if (key == kTorrentKey) {
      open_torrent_dialog_with(model::display_path(**answer), std::nullopt);
    } else if (key == kImportKey) {
      import_file(**answer);
    } else {
      export_to(**answer, key == kExportEf2Key);
    }
  }
}

}  // namespace skerrydownloadmanager::app
