#pragma once
// One yt-dlp look-up of a page: one video, or the notice that the page is a playlist.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jvr_tools/commands.hpp"
#include "jvr_tools/cookies.hpp"
#include "jvr_tools/resolve/info.hpp"

namespace jvr_tools::resolve {

struct List {
  std::optional<std::uint64_t> count;
  std::string title;
  bool operator==(const List&) const = default;
};
using Looked = std::variant<Video, List>;

struct Kept {
  Looked looked;
  proc::LookedUp info;
  std::string json;  // what yt-dlp printed, for the download that follows
};

// Blocks the calling thread for the whole run, retries included.
proc::Result<Kept> look_up_kept(const std::filesystem::path& program, std::string_view page,
                                const proc::FromBrowser& cookies);

// Whether the title is only the address's file name without its extension.
bool named_after_address(std::string_view title, std::string_view address);

// Whether a container can carry embedded subtitles.
bool holds_subtitles(std::string_view ext);

}  // namespace jvr_tools::resolve
