// The video window from the controller's side: opening it, showing it each frame, and the
// video it hands back becoming a row.
#include "jvr_engine/naming/destination.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_tools/pages.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/settings/video_share.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"

namespace skerrydownloadmanager::app {

// Does nothing while a dialog is already open, so a second request is dropped with its page and
// command instead of replacing what the user has there.
void App::video_window(std::optional<std::string> page, jvr_ipc::Command request) {
  if (windows.video_dialog) return;
  if (links.runtime) videodlg::refresh_ytdlp(*links.runtime);
  const auto folder_of = [&](model::Category c) {
    return model::category_folder(c, list.download_dir.path, list.settings.category_dirs);
  };
  auto dialog = videodlg::VideoDialog::blank(folder_of(model::Category::Tag::Video));
  const model::Category music{model::Category::Tag::Music};
  // With the music category deleted there is no folder to look up, so audio_folder keeps what
  // blank() left in it.
  if (!music.deleted()) dialog.audio_folder = model::display_path(folder_of(music));
  // No page and a page of nothing but white space both become an empty string, and the dialog then
  // asks the clipboard for an address.
  const std::string trimmed = page ? std::string(kiln_text::trim_unicode(*page)) : std::string();
  if (trimmed.empty()) {
    dialog.prefill = jvr_platform::clipboard::Prefill::ask();
  } else {
    // Compared with the trimmed text, so white space around the address does not by itself cost
    // the request its referer.
    const std::string normal = jvr_tools::pages::video_address(trimmed);
    // The page's referer belongs to the address the browser sent, not to a rewritten one.
    if (normal != trimmed) request.referer.reset();
    dialog.address = normal;
    dialog.context_address = normal;
    dialog.context = std::move(request);
    dialog.look_up_now = true;
  }
  dialog.remembered_subs = list.settings.video_subs;
  dialog.embed_subs = list.settings.video_subs.embed;
  dialog.embed_chapters = list.settings.video_chapters;
  windows.video_dialog = std::move(dialog);
  windows.pending_windows.main = true;
}

// Shows the dialog for one frame and returns while it stays open. Once it closes, its outcome is
// held in the local variable, so the dialog can be destroyed before the outcome is used.
void App::video_row(tk::Ui& ui) {
  if (!windows.video_dialog) return;
  crash::window("video-page");
  auto shown = windows.video_dialog->show(ui, links.runtime);
  if (dialogs::is_open(shown)) return;
  // Read before the reset destroys the dialog. It reaches the settings only when the dialog ends
  // with a result; closing it any other way leaves them as they were.
  const bool chapters = windows.video_dialog->embed_chapters;
  windows.video_dialog.reset();
  ui.request_repaint();
  auto* done = std::get_if<dialogs::Done<videodlg::VideoResult>>(&shown);
  if (!done) return;
  if (list.settings.video_chapters != chapters) {
    list.settings.video_chapters = chapters;
    settings::share_video_settings(list.settings);
    links.list_dirty = true;
  }
  std::visit([&](auto& value) { add_video_checked(std::move(value)); }, done->value.value);
}

void App::add_video_checked(videodlg::VideoAdd add) {
  namespace fs = std::filesystem;
  // An empty remember_subs leaves the saved choice alone, and an unchanged one is not shared
  // again.
  if (add.remember_subs && list.settings.video_subs != *add.remember_subs) {
    list.settings.video_subs = *add.remember_subs;
    settings::share_video_settings(list.settings);
  }
  const fs::path folder = add.place.parent_path();
  const std::string name = add.place.filename().string();
  // A name the user typed stays as typed; a derived one steps aside for a file already there.
  fs::path dest = add.name_typed
                      ? add.place
                      : jvr_engine::naming::destination(folder, name).value_or(add.place);
  const std::uint64_t id = push_item(add.url, std::move(dest), add.category, {}, add.size,
                                     std::nullopt, std::move(add.request), "from a page (yt-dlp)");
  // The row gets its video details here, before it is started or queued below.
  if (auto* row = item(id)) {
    row->video = model::VideoSpec{add.format, add.subs, {}, add.name_typed};
    row->preloaded = std::move(add.preloaded);
    mark_changed(*row);
  }
  list.selection.set(id);
  if (add.start_now)
    start(id, true);
  else
    queue_later({id}, list.settings.queue_panel_later);
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app
