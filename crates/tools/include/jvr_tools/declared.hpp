#pragma once
// The video a page declares in its own markup, for pages yt-dlp knows only through its generic
// extractor: read with the engine, chosen by fixed rules and looked up with yt-dlp in place of
// the page.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "jvr_engine/html/declared_videos.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/cookies.hpp"
#include "jvr_tools/resolve/look_up.hpp"
#include "jvr_tools/streams.hpp"

namespace jvr_tools::declared {

struct Declared {
  std::string address;  // http or https, at most 4,096 bytes
  std::string page;     // as the caller gave it, fragment included
  std::optional<std::string> title;
  bool operator==(const Declared&) const = default;

  // The browser's cookie records and agent, with the declaring page as the referrer.
  proc::FromBrowser browser(const proc::FromBrowser& cookies) const;
};

using Found = std::tuple<resolve::Looked, std::optional<Declared>, proc::LookedUp>;

// Blocks the calling thread: up to two yt-dlp runs and one page fetch of at most 30 s on the
// engine's runtime, which must not be driven by this thread.
proc::Result<Found> look_up(const std::filesystem::path& program, std::string_view page,
                            const proc::FromBrowser& cookies, const streams::Engine& engine);

std::optional<Declared> chosen(const jvr_engine::html::DeclaredVideos& videos,
                               std::string_view page);
std::string without_site_name(std::string_view title, std::string_view page);
// Byte positions: where the space before a separator starts and where the space after it ends.
std::vector<std::pair<std::size_t, std::size_t>> separators(std::string_view title);
bool local(const jvr_engine::url::Url& address);
std::string letters(std::string_view text);

}  // namespace jvr_tools::declared
