// The browser's in-page quality menu: look-ups and their polls.
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/installed.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"
#include "skerrydownloadmanager/videolookup/lookups.hpp"

namespace skerrydownloadmanager::app {

namespace api = jvr_ipc::api;

// Handles one request from the browser's menu: a look-up is started, a poll reads how it stands,
// and a pick becomes a video row. They are tested in that order, so a command that carries a
// look-up never reaches the poll or the pick. "use-window" is the way out wherever the menu can't
// serve the request.
api::VideoLookupAnswer App::quality_menu(const jvr_ipc::Command& command) {
  // Without a window the browser's own handling does better than a menu nobody can act on.
  if (frames.headless) return api::VideoLookupAnswer::of("use-window");
  if (command.video_lookup) {
    const std::string& address = command.video_lookup->address;
    if (!address.starts_with("http://") && !address.starts_with("https://")) {
      return api::VideoLookupAnswer::of("use-window");
    }
    // A Drive file is downloaded as the file: the browser's own handling offers that.
    jvr_ipc::Command player;
    // The look-up's address is put into a command of its own because drive_file_behind_player
    // judges a whole command, not an address.
    player.video_page = address;
    player.referer = command.referer;
    if (drive_file_behind_player(player)) return api::VideoLookupAnswer::of("use-window");
  }
  const auto now = Clock::now();
  if (command.video_lookup) {
    if (links.runtime) videodlg::refresh_ytdlp(*links.runtime);
    const auto tools = jvr_tools::tools_dir();
    const auto ytdlp = tools ? jvr_tools::installed(*tools) : std::nullopt;
    if (!ytdlp) return api::VideoLookupAnswer::failed("no-ytdlp");
    // tools can be read without a check here: ytdlp has a value only when tools has one. A missing
    // ffmpeg doesn't stop the look-up; it is only passed on as false.
    const bool ffmpeg = jvr_tools::ffmpeg::installed(*tools).has_value();
    return windows.video_lookups->start(command, now,
                                        videolookup::Tools{ytdlp->exe, ffmpeg, links.runtime});
  }
  if (command.video_poll) return windows.video_lookups->poll(*command.video_poll, now);
  if (!command.video_pick) return api::VideoLookupAnswer::of("use-window");

  const auto folder_of = [&](model::Category c) {
    return model::category_folder(c, list.download_dir.path, list.settings.category_dirs);
  };
  // The music folder stays empty when the Music category is deleted, so video_add can tell that
  // case apart.
  videolookup::PickFolders folders{folder_of(model::Category::Tag::Video), std::nullopt};
  if (const model::Category music{model::Category::Tag::Music}; !music.deleted())
    folders.music = folder_of(music);
  const bool queue_only = list.settings.only_add_to_queue;
  auto picked = windows.video_lookups->pick(command, now);
  if (!picked) return api::VideoLookupAnswer::of("use-window");
  auto add =
      videolookup::video_add(std::move(*picked), folders, list.settings.video_subs, queue_only);
  if (!add) return api::VideoLookupAnswer::of("use-window");
  std::error_code ec;
  // The folder is made before add is moved away on the next line. An error is ignored here and
  // doesn't stop the row from being added.
  std::filesystem::create_directories(add->place.parent_path(), ec);
  const AddedVideo added = add_video_checked(std::move(*add), true);
  // Opened and Asked are answered before queue_only is looked at, so "sent" wins over "queued"
  // even when downloads are only added to the queue.
  if (added.kind == AddedVideo::Kind::Opened || added.kind == AddedVideo::Kind::Asked)
    return api::VideoLookupAnswer::of("sent");
  return api::VideoLookupAnswer::of(queue_only ? "queued" : "started");
}

}  // namespace skerrydownloadmanager::app
