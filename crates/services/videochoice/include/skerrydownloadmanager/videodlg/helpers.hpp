#pragma once
// Keeping the helpers that video look-ups need current, and the advice for a failed look-up.

#include <optional>
#include <string>
#include <string_view>

#include "jvr_tools/cookies.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::videodlg {

// The daily check of yt-dlp and ffmpeg, spawned once per process.
void auto_update(jvr_engine::rt::Runtime& runtime);
// One refresh of the own yt-dlp per process, when there is one to refresh.
void refresh_ytdlp(jvr_engine::rt::Runtime& runtime);
// One translated sentence for yt-dlp's error text. `carried`: the extension sent the page's
// cookies; `browser`: the user's cookie browser, given only when nothing was carried.
std::string lookup_error(std::string_view text, bool carried,
                         const std::optional<jvr_tools::proc::BrowserCookies>& browser);

}  // namespace skerrydownloadmanager::videodlg
