// The gallery window from the controller's side: shown each frame, and the gallery it hands
// back becoming a row.
#include "jvr_toolkit/ui.hpp"
#include "skerry_rename/refusal.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/gallerydlg/dialog.hpp"

namespace skerrydownloadmanager::app {

void App::gallery_row(tk::Ui& ui) {
  if (!windows.gallery_dialog) return;
  crash::window("gallery-page");
  auto shown = windows.gallery_dialog->show(ui, links.runtime);
  if (dialogs::is_open(shown)) return;
  // The window is closed before its result is used; shown holds the result by itself, so
  // add_gallery can still move it out.
  windows.gallery_dialog.reset();
  ui.request_repaint();
  if (auto* done = std::get_if<dialogs::Done<gallerydlg::GalleryAdd>>(&shown))
    add_gallery(std::move(done->value));
}

void App::add_gallery(gallerydlg::GalleryAdd add) {
  // The folder is checked before the download can start, so files the gallery itself writes there
  // aren't taken for ones that were there before.
  const bool preexisting = deferred_rename::folder_has_any_entries(add.folder);
  const std::uint64_t id =
      push_item(std::move(add.url), add.folder, model::Category::Tag::General, {}, std::nullopt,
                std::nullopt, {}, "from a gallery (gallery-dl)");
  // push_item hands back an id, so the row is looked up again to fill in what only a gallery has.
  if (auto* row = item(id)) {
    row->file_name = add.name;
    row->gallery = model::GallerySpec{add.limit};
    row->preexisting_folder = preexisting;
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
