#pragma once
// The address tests that decide, before any traffic, whether a page is a video page for yt-dlp
// or a picture gallery for gallery-dl, and the YouTube rules of the cookie fallbacks. None of
// them fails: an address that does not parse does not match.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "jvr_engine/url/url.hpp"

namespace jvr_tools::pages {

bool is_video_page(const jvr_engine::url::Url& address);
// The page to look up for an embedded player's address; the text itself when no rewrite applies.
std::string video_address(std::string_view text);
bool is_gallery_page(const jvr_engine::url::Url& address);

}  // namespace jvr_tools::pages

namespace jvr_tools::youtube {

bool is_youtube(std::string_view text);
// Whether yt-dlp's error says the signed-in request was refused, rather than the video being
// restricted, so that a run without the browser's cookies may work.
bool refused_signed_in(std::string_view text);
// Whether the information JSON describes a video that only signed-in viewers may see.
bool signed_in_only(const nlohmann::json& info);

}  // namespace jvr_tools::youtube
