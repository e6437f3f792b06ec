// A chosen video becoming a row, after the check for a row of the same address and format.
#include <algorithm>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/held.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/settings/video_share.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::app {

AddedVideo App::add_video_checked(videodlg::VideoAdd add, bool start_it) {
  if (add.remember_subs && list.settings.video_subs != *add.remember_subs) {
    list.settings.video_subs = *add.remember_subs;
    settings::share_video_settings(list.settings);
    links.list_dirty = true;
  }
  AddedVideo result;
  // The user already answered the question for this video by adding it anyway.
  if (!std::exchange(frames.skip_duplicate_check, false)) {
    const auto existing = std::ranges::find_if(list.items, [&](const model::Item& row) {
      return row.url.str() == add.url.str() && row.video && row.video->selector == add.format;
    });
    if (existing != list.items.end()) {
      const std::uint64_t id = existing->id;
      if (model::finished_file_gone(existing->status, existing->dest)) {
        replace(id, false);
        result = {AddedVideo::Kind::Replaced, id, false};
      } else {
        switch (list.settings.duplicate_action) {
          case 1:
            break;
          case 2:
            replace(id, true);
            result = {AddedVideo::Kind::Replaced, id, true};
            break;
          case 3:
            open_or_resume(id);
            return {AddedVideo::Kind::Opened, id, true};
          default:
            ask_duplicate(id, Pending{PendingVideo{std::move(add), start_it}});
            return {AddedVideo::Kind::Asked, id, true};
        }
      }
    }
  }
  add_video(std::move(add), start_it);
  return result;
}

}  // namespace skerrydownloadmanager::app
