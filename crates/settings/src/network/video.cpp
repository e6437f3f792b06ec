/*
 * Passes the video options on to the tools library: which browser's cookies to use, with its
 * profile, and whether chapters are wanted.
 */
#include "jvr_tools/video.hpp"
#include "jvr_tools/cookies.hpp"
#include "skerrydownloadmanager/settings/video_share.hpp"

namespace skerrydownloadmanager::settings {

void share_video_settings(const Settings& settings) {
  jvr_tools::proc::share_browser_cookies(
      jvr_tools::proc::cookie_choice(settings.video_cookies, settings.video_cookies_profile));
  jvr_tools::video::set_chapters(settings.video_chapters);
}

}  // namespace skerrydownloadmanager::settings
