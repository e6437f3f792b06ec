// The browser's in-page quality menu: look-ups and their polls.
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/installed.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"

namespace skerrydownloadmanager::app {

namespace api = jvr_ipc::api;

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
    const bool ffmpeg = jvr_tools::ffmpeg::installed(*tools).has_value();
    return windows.video_lookups.start(command, now,
                                       videolookup::Tools{ytdlp->exe, ffmpeg, links.runtime});
  }
  if (command.video_poll) return windows.video_lookups.poll(*command.video_poll, now);
  // A pick becomes a video download once video rows can be added; until then the browser
  // takes its ordinary road.
  return api::VideoLookupAnswer::of("use-window");
}

}  // namespace skerrydownloadmanager::app
