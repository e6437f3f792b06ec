#pragma once
// What a looked-up video, its quality menu and the browser's request make of a video download:
// the title, the size of a direct address, the texts of the menu and of browsers, the browser
// context for yt-dlp, the subtitle request and the file name. No state, nothing drawn.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_ipc/command.hpp"
#include "jvr_tools/cookies.hpp"
#include "jvr_tools/resolve/menu.hpp"
#include "skerrydownloadmanager/settings/neighbours.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::videodlg {

// The page's own title in place of yt-dlp's, when yt-dlp's is only the address's file name.
std::optional<std::string> page_title(const jvr_ipc::Command& request, std::string_view title,
                                      std::string_view page);
// Without a trailing media extension, unless nothing would be left.
std::string without_media_extension(std::string_view title);
// One probe, blocking the calling thread, which must not drive the runtime.
std::optional<std::uint64_t> direct_size(jvr_engine::rt::Runtime& runtime, std::string_view address,
                                         const jvr_tools::proc::FromBrowser& context);
std::string choice_label(std::string_view label);
jvr_tools::proc::FromBrowser from_browser(const jvr_ipc::Command& request);
// "?" for a key that is not one of the setting's browsers.
std::string_view browser_label(std::string_view key);

// The subtitle menu: 0 none, 1 "all" when two or more tracks are not automatic, then the tracks.
bool all_offered(const std::vector<jvr_tools::resolve::SubChoice>& tracks);
jvr_tools::video::Subs subs_for_choice(const jvr_tools::resolve::Choice& choice,
                                       const jvr_tools::video::Subs& wanted);
jvr_tools::video::Subs subs_at(const std::vector<jvr_tools::resolve::SubChoice>& tracks,
                               std::size_t position, bool embed);
std::size_t pick_for(const std::vector<jvr_tools::resolve::SubChoice>& tracks,
                     const jvr_tools::video::Subs& remembered);
std::string file_name(std::string_view title, const jvr_tools::resolve::Choice& choice);

}  // namespace skerrydownloadmanager::videodlg
