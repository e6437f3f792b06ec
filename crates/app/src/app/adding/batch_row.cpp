// Rows 27 and 28 of the dialog pass: a batch download from the clipboard, then the batch
// window and the downloads it adds.
#include "app/core/app_log.hpp"
#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_toolkit/ui.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/batch/batch.hpp"
#include "skerrydownloadmanager/batch/clipbatch.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {
namespace {

constexpr std::string_view kClipboardTitle = "Add batch download from clipboard";

}  // namespace

// Asks the pending clipboard read for its answer on each pass and leaves it in place until one
// comes. The answer is then used once, as the pending read is dropped before the text is handled.
void App::batch_clipboard_row(tk::Ui& ui) {
  if (!windows.batch_prefill) return;
  auto answer = windows.batch_prefill->answer();
  if (!answer) return;
  windows.batch_prefill.reset();
  batch_from_clipboard(std::move(*answer), ui);
}

void App::batch_from_clipboard(std::optional<std::string> text, tk::Ui& ui) {
  // Ends the attempt with a notice to the user; the log line stays the same whatever the reason.
  const auto nothing = [&](std::string_view why) {
    log().info("add batch download from clipboard: nothing to download");
    windows.notice = Notice{std::string(kClipboardTitle), std::string(i18n::t(why))};
  };
  if (!text || kiln_text::trim_ascii(*text).empty())
    return nothing(
        "The clipboard holds no text. Copy some links, or a text with links in it, "
        "and try again.");
  const clipbatch::Read read = clipbatch::read(*text);
  if (std::holds_alternative<clipbatch::Nothing>(read))
    return nothing(
        "No download links were found in the clipboard. Copy a text with http, "
        "https, ftp or magnet links in it, and try again.");
  if (const auto* pattern = std::get_if<clipbatch::Pattern>(&read)) {
    log().info("add batch download from clipboard: the pattern {}", pattern->text);
    // A batch window that is already open keeps its contents; the pattern only fills a new one.
    // Either way the window is raised.
    if (!windows.batch_dialog)
      windows.batch_dialog =
          batch::Batch::with_pattern(pattern->text, pattern->from, pattern->to, pattern->size);
    dialogs::raise(ui, dialogs::viewport_of("batch"));
    return;
  }
  // The two checks above have returned for the other results, so the list of links is what
  // remains; `std::get` would throw on anything else.
  const auto& links = std::get<std::vector<transfer::Imported>>(read);
  log().info("{}", i18n::tn_english(links.size(), "add batch download from clipboard: {n} link",
                                    "add batch download from clipboard: {n} links"));
  show_import(links, i18n::t("Clipboard"));
  dialogs::raise(ui, dialogs::viewport_of("grabber"));
}

// Shows the batch window for as long as it stays open. Only a confirmed result adds downloads;
// closing it in another way just drops the window.
void App::batch_row(tk::Ui& ui) {
  if (!windows.batch_dialog) return;
  crash::window("batch");
  const auto shown = windows.batch_dialog->show(ui);
  if (dialogs::is_open(shown)) return;
  windows.batch_dialog.reset();
  if (const auto* done = std::get_if<dialogs::Done<batch::Picked>>(&shown))
    add_batch(done->value.addresses, done->value.login);
  ui.request_repaint();
}

// Adds one row for each address, all with the same login, then groups the new rows and queues them
// in the order given.
void App::add_batch(const std::vector<jvr_engine::url::Url>& addresses,
                    const std::optional<model::Login>& login) {
  std::vector<std::uint64_t> ids;
  ids.reserve(addresses.size());
  for (const jvr_engine::url::Url& address : addresses) {
    // The name comes from the address, the category from the name, and the folder from the
    // category, so this order matters.
    const std::string name = jvr_engine::naming::answer_name(address, {});
    const model::Category category = model::Category::of(name);
    const std::filesystem::path folder =
        model::category_folder(category, list.download_dir.path, list.settings.category_dirs);
    // The place is chosen against the list as it stands, including rows pushed earlier in this
    // loop. Placing every file first and pushing afterwards would hide the batch's own rows from
    // that choice.
    std::filesystem::path dest = new_place(list.items, folder, name);
    // No size and an empty request are passed, since no browser has seen the file; `push_item`
    // therefore leaves `direct` false.
    const std::uint64_t id = push_item(address, std::move(dest), category, {}, std::nullopt, login,
                                       {}, "by batch download");
    // The server's answer may still name the file.
    list.items.back().name_from_url = true;
    // `push_item` has just put the row at the back, and the flag above was set after that, so the
    // row is marked once it is complete.
    mark_changed(list.items.back());
    ids.push_back(id);
  }
  group(ids);
  // The setting decides between asking for a queue and using the first one. An empty batch returns
  // from there at once, with no window opened.
  queue_later(ids, list.settings.queue_panel_batch);
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app
