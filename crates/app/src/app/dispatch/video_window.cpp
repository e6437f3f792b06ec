// The video window from the controller's side: opening it, showing it each frame, and the
// video it hands back becoming a row.
#include <chrono>
#include <cstdio>

#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_tools/pages.hpp"
#include "jvr_tools/video_files.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/playlistdlg/view.hpp"
#include "skerrydownloadmanager/settings/video_share.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"
#include "skerrydownloadmanager/videolookup/lookups.hpp"

namespace skerrydownloadmanager::app {

// Only one video window exists at a time; a call while one is open returns without touching it.
// With no page, or a blank one, the window opens on the clipboard's offer, and `request` is used
// only when there is an address.
void App::video_window(std::optional<std::string> page, jvr_ipc::Command request) {
  if (windows.video_dialog) return;
  if (links.runtime) videodlg::refresh_ytdlp(*links.runtime);
  const auto folder_of = [&](model::Category c) {
    return model::category_folder(c, list.download_dir.path, list.settings.category_dirs);
  };
  auto dialog = videodlg::VideoDialog::blank(folder_of(model::Category::Tag::Video));
  const model::Category music{model::Category::Tag::Music};
  // When the Music category is deleted, audio_folder keeps whatever blank() gave it.
  if (!music.deleted()) dialog.audio_folder = model::display_path(folder_of(music));
  const std::string trimmed = page ? std::string(kiln_text::trim_unicode(*page)) : std::string();
  if (trimmed.empty()) {
    dialog.prefill = jvr_platform::clipboard::Prefill::ask();
  } else {
    const std::string normal = jvr_tools::pages::video_address(trimmed);
    // The page's referer belongs to the address the browser sent, not to a rewritten one.
    if (normal != trimmed) request.referer.reset();
    dialog.address = normal;
    dialog.context_address = normal;
    dialog.context = std::move(request);
    // The address came from outside the window, so the look-up starts without the user asking for
    // it.
    dialog.look_up_now = true;
  }
  dialog.remembered_subs = list.settings.video_subs;
  dialog.embed_subs = list.settings.video_subs.embed;
  dialog.embed_chapters = list.settings.video_chapters;
  // The dialog is stored only once it is fully set up, so video_row never shows one half filled.
  windows.video_dialog = std::move(dialog);
  windows.pending_windows.main = true;
}

void App::video_row(tk::Ui& ui) {
  if (!windows.video_dialog) return;
  crash::window("video-page");
  auto shown = windows.video_dialog->show(ui, links.runtime);
  if (dialogs::is_open(shown)) return;
  // The chapters choice lives in the window, so it is read before the reset.
  const bool chapters = windows.video_dialog->embed_chapters;
  windows.video_dialog.reset();
  ui.request_repaint();
  auto* done = std::get_if<dialogs::Done<videodlg::VideoResult>>(&shown);
  if (!done) return;
  // The choice is saved and shared only when the window finished with a result and the value
  // differs. Closing the window leaves the setting as it was.
  if (list.settings.video_chapters != chapters) {
    list.settings.video_chapters = chapters;
    settings::share_video_settings(list.settings);
    links.list_dirty = true;
  }
  // The result is either one video or a playlist; std::get would throw on anything else. The
  // single video goes through add_video_checked rather than straight to add_video.
  if (auto* one = std::get_if<videodlg::VideoAdd>(&done->value.value))
    (void)add_video_checked(std::move(*one), true);
  else
    add_playlist(std::get<playlistdlg::PlaylistAdd>(std::move(done->value.value)));
}

// `start_it` matters only when add.start_now is false, where it keeps the queue panel setting from
// being passed on as true.
void App::add_video(videodlg::VideoAdd add, bool start_it) {
  namespace fs = std::filesystem;
  // Folder and name are taken apart first because free_place wants them separately. If it finds no
  // free place, the path falls back to the one asked for.
  const fs::path folder = add.place.parent_path();
  const std::string name = add.place.filename().string();
  // A name the user typed stays as typed; a derived one steps aside, as every video road does,
  // for any file of its stem and any run the folder's record names.
  fs::path dest =
      add.name_typed ? add.place : jvr_tools::video::free_place(folder, name).value_or(add.place);
  const std::uint64_t id = push_item(add.url, std::move(dest), add.category, {}, add.size,
                                     std::nullopt, std::move(add.request), "from a page (yt-dlp)");
  // The new row is looked up by id to receive the video details, which push_item does not take.
  // They must be in place before start() runs below.
  if (auto* row = item(id)) {
    row->video = model::VideoSpec{add.format, add.subs, {}, add.name_typed};
    // A look-up's answer is worth keeping only for a download that starts now, while it is
    // fresh.
    if (add.start_now && add.preloaded && videolookup::fresh(*add.preloaded, Clock::now()))
      row->preloaded = std::move(add.preloaded);
    mark_changed(*row);
  }
  list.selection.set(id);
  // A download that starts now skips the queue; otherwise it is put in line for later.
  if (add.start_now)
    start(id, true);
  else
    queue_later({id}, !start_it && list.settings.queue_panel_later);
  links.list_dirty = true;
}

void App::add_playlist(playlistdlg::PlaylistAdd add) {
  namespace fs = std::filesystem;
  const auto began = std::chrono::steady_clock::now();
  // Names already spoken for come from two places: rows in the list that save to this folder, and
  // stems the folder's own record names. A row's file may not exist on disk yet, so looking at the
  // folder alone would miss it.
  std::vector<std::string> stems;
  for (const model::Item& row : list.items)
    if (row.dest.parent_path() == add.folder) stems.push_back(row.dest.stem().string());
  for (std::string& stem : jvr_tools::video::recorded_stems(add.folder))
    stems.push_back(std::move(stem));
  // This is built once, before the loop, so the names are not gathered again for each video of a
  // long playlist.
  jvr_engine::naming::Stems taken(add.folder, stems);
  std::vector<std::uint64_t> ids;
  ids.reserve(add.videos.size());
  std::uint64_t position = 0;
  for (auto& [url, title] : add.videos) {
    // Counting starts at 1 and includes every video, so the number matches the place in the list.
    // If the third title cleans to nothing and the extension is mp4, the name is "3.mp4".
    ++position;
    std::string stem = jvr_engine::naming::sanitize(title);
    // A title that cleans to nothing would leave a bare extension: its place in the list names it.
    if (stem.empty()) stem = std::to_string(position);
    const std::string name = stem + "." + std::string(add.ext);
    // When no free name can be picked, the plain one is used, so no video is left out over its
    // name.
    fs::path dest = taken.pick(name).value_or(add.folder / name);
    // The address and path are moved, since each serves one row. add.request is passed without a
    // move because the next video needs it too.
    const std::uint64_t id =
        push_item(std::move(url), std::move(dest), add.category, {}, std::nullopt, std::nullopt,
                  add.request, "from a playlist (yt-dlp)");
    if (auto* row = item(id)) {
      row->video = model::VideoSpec{add.format, {}, {}, false};
      mark_changed(*row);
    }
    ids.push_back(id);
  }
  // An empty playlist ends here; ids.front() below needs at least one id.
  if (ids.empty()) return;
  group(ids);
  list.selection.set(ids.front());
  // Starting now means joining the end of the first queue in playlist order and running that
  // queue, so the videos follow whatever it already holds. This relies on the list having at least
  // one queue.
  if (add.start_now) {
    auto& first = list.queues.front().items;
    first.insert(first.end(), ids.begin(), ids.end());
    start_queue(0);
  } else {
    queue_later(ids, list.settings.queue_panel_later);
  }
  links.list_dirty = true;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began);
  std::fprintf(stderr, "playlist: %zu downloads added in %lld ms\n", ids.size(),
               static_cast<long long>(took.count()));
}

}  // namespace skerrydownloadmanager::app
