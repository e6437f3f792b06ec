// Windows by name, for screenshots and automated tests.
#include <algorithm>
#include <array>
#include <utility>

#include "app_log.hpp"
#include "jvr_toolkit/context.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"

namespace skerrydownloadmanager::app {
namespace {

using K = Cmd::Kind;

// Pairs a name with the command that opens its window. first_row defaults to false, so only
// entries that act on a download spell it out.
struct Named {
  std::string_view name;
  K kind;
  bool first_row = false;  // given the first row of the list
};

// Names that need no argument; the others are handled in show_named. The size must match the
// entries: a spare one would have an empty name, which an empty text would match.
constexpr std::array<Named, 15> kWindows{{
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
    {"add-trackers", K::TorrentAddTrackers, true},
    {"torrent-settings", K::TorrentSettings},
    {"find", K::Find},
}};

}  // namespace

// Looks in the table first, then goes through the names that need an argument or more than one
// command. Most go through run, so they follow the same rules as a user's command; a name found
// nowhere does nothing.
void App::show_named(std::string_view text) {
  // Only the first colon splits: "category:music" gives "category" and "music", while "import:a:b"
  // gives "import" and "a:b". Without a colon the whole text is the name and the argument is
  // empty.
  const auto colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const std::string_view argument =
      colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
  std::optional<std::uint64_t> first;
  if (!list.items.empty()) first = list.items.front().id;

  if (const auto it = std::ranges::find(kWindows, name, &Named::name); it != kWindows.end()) {
    // On an empty list first has no value, and run then falls back to a single selected row, if
    // there is one.
    run(Cmd(it->kind), it->first_row ? first : std::nullopt, *links.ctx);
    return;
  }
  if (name == "rss") {
    run(Cmd::with(K::RssFeeds, argument == "rules"), std::nullopt, *links.ctx);
  } else if (name == "delete" || name == "checksum") {
    // This is the real command, not a picture of it: with confirm_delete off, "delete" removes
    // without asking.
    if (first) run(Cmd(name == "delete" ? K::Remove : K::VerifyChecksum), first, *links.ctx);
  } else if (name == "category" || name == "category-delete" || name == "category-remove") {
    // The category the argument names by its key, else Music.
    model::Category category{model::Category::Tag::Music};
    for (const model::Category& c : model::Category::all())
      if (kiln_text::same_ascii(c.key(), argument)) category = c;
    // Without an argument this opens the window for a new category. With an unknown key it shows
    // Music, since category kept its starting value.
    if (name == "category")
      run(argument.empty() ? Cmd(K::AddCategory) : Cmd::of(K::CategoryProps, category),
          std::nullopt, *links.ctx);
    else if (category != model::Category::Tag::General &&
             category != model::Category::Tag::Torrents)
      windows.delete_category = dialogs::DeleteCategory{category, name == "category-remove"};
  } else if (name == "theme") {
    run(Cmd::named(K::Theme, std::string(argument)), std::nullopt, *links.ctx);
  } else if (name == "options") {
    run(Cmd(K::Options), std::nullopt, *links.ctx);
    // The whole text is kept, not just the argument, so that the name is still known when it is
    // taken up later.
    if (!argument.empty()) windows.pending_windows.named.emplace_back(text);
  } else if (name == "progress") {
    // The last row's window, on the named tab.
    if (list.items.empty()) return;
    const std::uint64_t id = list.items.back().id;
    // A finished row is left out before open_item is called.
    if (list.items.back().status == model::Status::Complete) return;
    open_item(id);
    // The window is looked up by id after open_item, and there may be none, so the result is
    // checked before use.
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
    windows.existing_files.emplace(
        model::category_folder(model::Category::Tag::Torrents, list.download_dir.path,
                               list.settings.category_dirs) /
            "Sample" / "sample.mkv",
        3);
  } else if (name == "extension") {
    if (!windows.extension_page) windows.extension_page.emplace();
  } else if (name == "import") {
    import_file(std::string(argument));
  } else if (name == "crash-test") {
    // The crash runs only when the variable is exactly "1"; unset or with another value, the name
    // does nothing.
    const char* allowed = std::getenv("JVR_CRASH_TEST");
    if (!allowed || std::string_view(allowed) != "1") return;
    log().warn("crash test: {}", argument);
    crash::test(argument);
  } else {
    // Checked last, so a name handled above never waits here.
    static constexpr std::array<std::string_view, 15> kLater{
        "zoom",       "menu",           "context",        "drop-target-menu", "video-page",
        "video-subs", "video-adaptive", "video-playlist", "video-helpers",    "gallery",
        "grabber",    "safari-steps",   "helpers",        "theme-add",        "renderer-lost"};
    // Known windows that this build does not draw wait for it; other names do nothing.
    if (std::ranges::find(kLater, name) != kLater.end())
      windows.pending_windows.named.emplace_back(text);
  }
}

}  // namespace skerrydownloadmanager::app
