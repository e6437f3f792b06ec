// The dialog pass's questions before something leaves the list, and what their answers do:
// a category, a download fetched again from its start, a queue, and downloads.
#include <algorithm>

#include "app/core/app_log.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/category_dialog.hpp"
#include "skerrydownloadmanager/dialogs/confirm.hpp"
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// The category a view shows, when it shows one.
std::optional<model::Category> category_of(const View& view) {
  // The Unfinished and Finished views may carry no category, in which case the result is empty, as
  // it is for views of other kinds.
  if (const auto* c = std::get_if<View::Cat>(&view.value)) return c->category;
  if (const auto* u = std::get_if<View::Unfinished>(&view.value)) return u->category;
  if (const auto* f = std::get_if<View::Finished>(&view.value)) return f->category;
  return std::nullopt;
}

}  // namespace

void App::category_dialog_row(tk::Ui& ui) {
  if (!windows.category_dialog) return;
  crash::window("category-edit");
  const std::vector<std::string> names = categories::names();
  const dialogs::Outcome<categories::Edited> shown = windows.category_dialog->show(ui, names);
  if (dialogs::is_open(shown)) return;
  // The answer lives in its own variable, so the window can be released before it is applied. A
  // cancelled window ends here with no change to the settings.
  windows.category_dialog.reset();
  ui.request_repaint();
  const auto* done = std::get_if<dialogs::Done<categories::Edited>>(&shown);
  if (!done) return;
  // The edit works on the settings' own category lists and folders, and the result names the
  // category saved. Publishing comes next, so the published categories match before the file
  // information window is told.
  const model::Category category =
      categories::apply(list.settings.builtin_categories, list.settings.custom_categories,
                        list.settings.category_dirs, done->value, list.download_dir.path);
  list.settings.publish_categories(settings::published_categories());
  log().info("category saved: {}", category.key());
  if (std::exchange(windows.category_for_file_info, false) && windows.file_info)
    windows.file_info->set_category(category);
  // The file information window reads the category list once: it learns of the new one.
  if (windows.file_info) windows.file_info->category_names.clear();
  links.list_dirty = true;
}

void App::delete_category_row(tk::Ui& ui) {
  if (!windows.delete_category) return;
  crash::window("delete-category");
  const dialogs::Outcome<bool> shown = windows.delete_category->show(ui);
  if (dialogs::is_open(shown)) return;
  // The question is taken out of the window state first, and its category is copied, because the
  // answer is handled after the question is gone.
  const model::Category category = std::exchange(windows.delete_category, std::nullopt)->category;
  if (const auto* done = std::get_if<dialogs::Done<bool>>(&shown))
    delete_category_answered(category, done->value);
  ui.request_repaint();
}

// Removes a category and, when asked, its downloads without a live run. General and Torrents are
// refused. Rows that still have the category afterwards, including live ones, move to the default
// category and stay in the list.
void App::delete_category_answered(const model::Category& category, bool remove) {
  if (category == model::Category::Tag::General || category == model::Category::Tag::Torrents)
    return;
  if (remove) {
    // The ids are gathered before any removal, so the list is not changed while this loop walks
    // it.
    std::vector<std::uint64_t> stopped;
    for (const model::Item& row : list.items)
      if (row.category == category && !row.live) stopped.push_back(row.id);
    remove_downloads(stopped, false);
  }
  if (categories::delete_category(list.settings.builtin_categories, list.settings.custom_categories,
                                  category))
    list.settings.publish_categories(settings::published_categories());
  for (model::Item& row : list.items)
    if (row.category == category) {
      row.category = model::Category{};
      mark_changed(row);
    }
  // A view without a category compares unequal, so only a view of the deleted category falls back
  // to all downloads.
  if (category_of(list.view) == category) list.view = View{View::All{}};
  log().info("category deleted: {}", category.key());
  links.list_dirty = true;
}

void App::redownload_row(tk::Ui& ui) {
  if (!windows.redownload) return;
  const dialogs::Confirm question{windows.redownload->second, "Redownload"};
  crash::window("confirm-Redownload");
  const dialogs::Outcome<dialogs::Nothing> shown = question.show(ui);
  if (dialogs::is_open(shown)) return;
  // The id is copied out as the question is cleared, so confirming and cancelling both close it,
  // and only a confirmation goes on to the download.
  const std::uint64_t id = std::exchange(windows.redownload, std::nullopt)->first;
  if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown)) redownload(id);
  ui.request_repaint();
}

// Resets a download and starts it from zero. Nothing happens unless can_redownload agrees, and
// that check comes before the row is dereferenced.
void App::redownload(std::uint64_t id) {
  if (!can_redownload(id)) return;
  model::Item& row = *item(id);
  std::error_code ignored;
  // The finished file stays until the new bytes are all there, which then take its name.
  if (row.status == model::Status::Complete && !row.moved_away &&
      fs::is_regular_file(row.dest, ignored))
    overwrites[id] = Replacing{id, row.dest};
  // The resume state and the partial file both go, so the new start finds no earlier progress to
  // continue from. A file that is already absent does not stop the reset.
  fs::remove(jvr_engine::state::state_path(row.dest), ignored);
  fs::remove(jvr_engine::naming::part_path(row.dest), ignored);
  row.downloaded = 0;
  row.status = model::Status::Stopped;
  row.error.reset();
  row.note(std::string(i18n::t("Downloading again from the start")));
  mark_changed(row);
  links.list_dirty = true;
  // Starting comes last, once the byte count, status and error have been reset.
  start(id, true);
}

void App::delete_queue_row(tk::Ui& ui) {
  if (!windows.queue_delete) return;
  const dialogs::Confirm question{windows.queue_delete->second, "Delete queue"};
  crash::window("confirm-Delete queue");
  const dialogs::Outcome<dialogs::Nothing> shown = question.show(ui);
  if (dialogs::is_open(shown)) return;
  const std::uint64_t index = std::exchange(windows.queue_delete, std::nullopt)->first;
  if (std::holds_alternative<dialogs::Done<dialogs::Nothing>>(shown))
    delete_queue(static_cast<std::size_t>(index));
  ui.request_repaint();
}

// Deletes a queue by its position. Positions below kFirstDeletableQueue or past the end are
// ignored.
void App::delete_queue(std::size_t index) {
  if (index < queue::kFirstDeletableQueue || index >= list.queues.size()) return;
  // The queue is stopped while the index still names it; after the erase the same index would mean
  // the next queue or none.
  if (list.queues[index].running) stop_queue(index);
  list.queues.erase(list.queues.begin() + static_cast<std::ptrdiff_t>(index));
  // The view stores a position, so it must follow the shift. If queue 3 is deleted, a view of 5
  // becomes 4, a view of 3 becomes all downloads, and a view of 2 stays.
  if (auto* shown = std::get_if<View::Queue>(&list.view.value)) {
    if (shown->id == index)
      list.view = View{View::All{}};
    else if (shown->id > index)
      --shown->id;
  }
  links.list_dirty = true;
}

void App::confirm_delete_row(tk::Ui& ui) {
  if (!windows.confirm_delete) return;
  crash::window("confirm-delete");
  const dialogs::Outcome<std::pair<bool, bool>> shown = windows.confirm_delete->show(ui);
  if (dialogs::is_open(shown)) return;
  // The question is moved out whole because its ids and its remember_files flag are still needed
  // after the window is closed.
  dialogs::ConfirmDelete question = std::move(*std::exchange(windows.confirm_delete, std::nullopt));
  if (const auto* done = std::get_if<dialogs::Done<std::pair<bool, bool>>>(&shown)) {
    const auto [files, dont_ask] = done->value;
    remove_downloads(question.ids, files);
    // The choice about files becomes the stored default only if the question asked for that. The
    // don't-ask choice can only switch the confirmation off here, and cancelling stores neither.
    if (question.remember_files) list.settings.delete_files_too = files;
    if (dont_ask) list.settings.confirm_delete = false;
    links.list_dirty = true;
  }
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app
