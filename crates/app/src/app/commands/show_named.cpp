// Windows by name, for screenshots and automated tests.
#include <algorithm>
#include <array>
#include <utility>

#include "app/core/app_log.hpp"
#include "jvr_extract/volumes.hpp"
#include "jvr_toolkit/context.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"
#include "skerrydownloadmanager/dialogs/existing_files.hpp"
#include "skerrydownloadmanager/extension/page.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"
#include "skerrydownloadmanager/gallerydlg/dialog.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"
#include "skerrydownloadmanager/helpers/offer.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::app {
namespace {

using K = Cmd::Kind;

// Ties one name to the command that opens its window, so a plain window needs a row in kWindows
// and no branch in show_named.
struct Named {
  std::string_view name;
  K kind;
  bool first_row = false;  // given the first row of the list
};

// Names match exactly, in lower case, and two of them may share one kind, as tell-friend and
// tell-a-friend do. Keep the array size equal to the rows: a larger size leaves entries with an
// empty name, which an empty text would then match.
constexpr std::array<Named, 16> kWindows{{
    {"addurl", K::AddUrl},
    {"about", K::About},
    {"batch", K::Batch},
    {"batch-clipboard", K::BatchClipboard},
    {"updates", K::CheckUpdates},
    {"shortcuts", K::Shortcuts},
    {"scheduler", K::Scheduler},
    {"language", K::ChooseLanguage},
    {"speedlimit", K::LimiterSettings},
    {"properties", K::Properties, true},
    {"move-rename", K::MoveRename},
    {"tell-friend", K::TellFriend},
    {"tell-a-friend", K::TellFriend},
    {"add-trackers", K::TorrentAddTrackers, true},
    {"torrent-settings", K::TorrentSettings},
    {"find", K::Find},
}};

// The category a name gives: its key in any case, or its shown name in lower case.
std::optional<model::Category> category_by_name(std::string_view name) {
  // The first match in the order of all() wins. Only the shown name is lowered, so an argument
  // with a capital letter can match through the key alone.
  for (const model::Category& c : model::Category::all())
    if (kiln_text::same_ascii(c.key(), name) || kiln_text::ascii_lower(c.shown()) == name) return c;
  return std::nullopt;
}

}  // namespace

// Picks the row for the context menu by walking from the end of the list. It gives nothing only
// for an empty list.
std::optional<std::uint64_t> App::context_row() const {
  if (list.items.empty()) return std::nullopt;
  for (auto it = list.items.rbegin(); it != list.items.rend(); ++it) {
    if (it->status != model::Status::Complete || !extractq::archive_name(it->file_name)) continue;
    const auto volume = jvr_extract::volumes::volume_key(it->file_name);
    // An archive that is not part of a set has no volume key and counts as whole. With volumes 1
    // and 2 of a set as the last two rows, volume 2 is passed over and the id of volume 1 is
    // returned.
    if (!volume || volume->number == 1) return it->id;
  }
  // No complete archive qualified, so the last row serves whatever its status or type.
  return list.items.back().id;
}

// Takes a name with an optional argument after the first colon and opens the window through the
// same commands and members the rest of the app uses. Table names are tried first, and their
// argument is ignored.
void App::show_named(std::string_view text) {
  // Only the first colon splits: "a:b:c" gives the name "a" and the argument "b:c". Without a
  // colon, substr(0, npos) keeps the whole text as the name, and the argument is empty just as it
  // is for "rss:".
  const auto colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const std::string_view argument =
      colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
  // Stays empty for an empty list, so front() is never called on one.
  std::optional<std::uint64_t> first;
  if (!list.items.empty()) first = list.items.front().id;

  if (const auto it = std::ranges::find(kWindows, name, &Named::name); it != kWindows.end()) {
    // On an empty list a first_row command still runs, but with no row. The delete and checksum
    // names below do nothing in that case.
    run(Cmd(it->kind), it->first_row ? first : std::nullopt, *links.ctx);
    return;
  }
  if (name == "rss") {
    run(Cmd::with(K::RssFeeds, argument == "rules"), std::nullopt, *links.ctx);
  } else if (name == "delete" || name == "checksum") {
    // Both commands act on the first row of the list, not on the selection.
    if (first) run(Cmd(name == "delete" ? K::Remove : K::VerifyChecksum), first, *links.ctx);
  } else if (name == "category" || name == "category-delete" || name == "category-remove") {
    // The category the argument names, else Music.
    const model::Category category =
        category_by_name(argument).value_or(model::Category{model::Category::Tag::Music});
    // A bare "category" opens the window for a new category, while an argument that matches
    // nothing shows the properties of Music. The two delete names set the question directly, and
    // do nothing for General and Torrents.
    if (name == "category")
      run(argument.empty() ? Cmd(K::AddCategory) : Cmd::of(K::CategoryProps, category),
          std::nullopt, *links.ctx);
    else if (category != model::Category::Tag::General &&
             category != model::Category::Tag::Torrents)
      windows.delete_category = dialogs::DeleteCategory{category, name == "category-remove"};
  } else if (name == "theme-add") {
    add_theme_file(*links.ctx, std::filesystem::path(std::string(argument)));
  } else if (name == "context") {
    // Each form sets the selection before it opens the popup. An argument other than "blank" or
    // "all" is not looked at and falls to the row that context_row picks.
    if (argument == "blank") {
      // As a right click on the list's empty space: nothing chosen, the list's own menu.
      list.selection.apply(selection::Clear{}, shown_ids());
      open_popup(PendingPopup{.kind = PopupKind::list, .x = 120, .y = 120});
    } else if (argument == "all") {
      // Every shown row chosen, the menu opened on the last of them.
      const std::vector<std::uint64_t> shown = shown_ids();
      // The list can have rows while none is shown, and back() on an empty vector is undefined.
      if (shown.empty()) return;
      list.selection.apply(selection::All{}, shown);
      open_popup(PendingPopup{
          .kind = PopupKind::list, .on_row = true, .row = shown.back(), .x = 120, .y = 120});
    } else if (const auto row = context_row()) {
      // The row a user would most likely open the menu on: the last whole first volume of an
      // archive, else the last row.
      list.selection.selected = {*row};
      open_popup(
          PendingPopup{.kind = PopupKind::list, .on_row = true, .row = row, .x = 120, .y = 120});
    }
  } else if (name == "theme") {
    run(Cmd::named(K::Theme, std::string(argument)), std::nullopt, *links.ctx);
  } else if (name == "options") {
    // The command has to run first, because preset is called through options_window right after
    // it. A page that preset refuses is queued as the whole text, name included.
    run(Cmd(K::Options), std::nullopt, *links.ctx);
    // Names of pages and windows this build does not draw wait for it.
    if (!argument.empty() && !windows.options_window->preset(argument))
      windows.pending_windows.named.emplace_back(text);
  } else if (name == "progress") {
    // The last row's window, on the named tab.
    if (list.items.empty()) return;
    // The id is copied because the progress window is looked up by it once open_item has returned.
    const std::uint64_t id = list.items.back().id;
    // A complete row opens nothing here.
    if (list.items.back().status == model::Status::Complete) return;
    open_item(id);
    // open_item may leave no progress window for the row, so the result is checked before use. A
    // window that was there but hidden is shown again.
    const auto w = std::ranges::find(windows.progress_windows, id, &progress::Progress::id);
    if (w != windows.progress_windows.end()) {
      w->hidden = false;
      if (!argument.empty()) w->show_tab(argument);
    }
  } else if (name == "tray") {
    hide_to_tray(*links.ctx);
  } else if (name == "minimized") {
    links.ctx->viewport(tk::Context::root_id()).command(tk::cmd::Minimize{});
  } else if (name == "existing-files") {
    // emplace replaces a question that is already open, whereas the extension, gallery, helpers
    // and grabber names keep the window they find.
    windows.existing_files.emplace(
        model::category_folder(model::Category::Tag::Torrents, list.download_dir.path,
                               list.settings.category_dirs) /
            "Sample" / "sample.mkv",
        3);
  } else if (name == "extension") {
    if (!windows.extension_page) windows.extension_page.emplace();
  } else if (name == "import") {
    import_file(std::string(argument));
  } else if (name == "video-page" || name == "video-subs" || name == "video-adaptive" ||
             name == "video-playlist" || name == "video-helpers") {
    // This call comes first because the dialog it opens is dereferenced on the next line. The
    // prefill is dropped before a sample is put in, and "video-page" stops there with no sample.
    video_window(std::nullopt, {});
    auto& dialog = *windows.video_dialog;
    dialog.prefill.reset();
    if (name == "video-subs") {
      dialog.show_sample();
      if (!argument.empty()) dialog.pick(argument);
    } else if (name == "video-adaptive") {
      dialog.show_sample_adaptive(argument == "runtime");
    } else if (name == "video-playlist") {
      dialog.show_sample_list(argument);
    } else if (name == "video-helpers" && !dialog.helpers) {
      dialog.helpers = helpers::Programs::make();
    }
  } else if (name == "gallery") {
    if (!windows.gallery_dialog)
      windows.gallery_dialog.emplace(
          model::category_folder(model::Category::Tag::General, list.download_dir.path,
                                 list.settings.category_dirs),
          "https://gallery.example.com/album/harbour-lights");
  } else if (name == "helpers") {
    // Offered even when both helpers are there.
    if (!windows.helpers_window) windows.helpers_window = helpers::Helpers::make();
  } else if (name == "grabber") {
    // show_import is called first, since sample() needs the grabber to exist. A grabber already
    // open keeps its contents.
    if (!windows.grabber) {
      show_import({}, "");
      windows.grabber->sample();
    }
  } else if (name == "crash-test") {
    // The variable must be exactly "1"; "true" or "01" leaves the test off. The null check comes
    // first because a string_view cannot be built from a null pointer. The warning is logged ahead
    // of the test, as nothing after a crash would be.
    const char* allowed = std::getenv("JVR_CRASH_TEST");
    if (!allowed || std::string_view(allowed) != "1") return;
    log().warn("crash test: {}", argument);
    crash::test(argument);
  } else {
    static constexpr std::array<std::string_view, 5> kLater{"zoom", "menu", "drop-target-menu",
                                                            "safari-steps", "renderer-lost"};
    // Known windows that this build does not draw wait for it; other names do nothing.
    if (std::ranges::find(kLater, name) != kLater.end())
      windows.pending_windows.named.emplace_back(text);
  }
}

}  // namespace skerrydownloadmanager::app
