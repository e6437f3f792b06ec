#pragma once
// The direct reading of an HLS master playlist into a video, faster than a yt-dlp look-up. It
// answers only for plain, unprotected, finished playlists whose every stream it reads exactly;
// for anything else it gives nothing and the yt-dlp look-up answers. Brings Asio with it.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_tools/cookies.hpp"
#include "jvr_tools/resolve/info.hpp"

namespace jvr_tools::manifest {

// One stream as the master playlist names it.
struct Fmt {
  std::optional<double> fps;
  std::optional<double> tbr;  // kbit/s
  std::string format_id;
  std::string url;
  std::optional<std::string> vcodec;  // "none": no picture
  std::optional<std::string> acodec;  // "none": no sound
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;

  bool video() const { return vcodec != "none"; }
  bool audio() const { return acodec != "none"; }
  bool operator==(const Fmt&) const = default;
};

struct Master {
  std::string title;
  std::vector<Fmt> formats;            // the audio renditions, then the variants
  std::vector<std::string> subtitles;  // languages

  // None when the playlist holds anything the reader does not read exactly.
  static std::optional<Master> parse(std::span<const std::string_view> lines,
                                     const jvr_engine::url::Url& base, std::string title);
};

// The video of an HLS master playlist, its formats worst first; none for anything else. Runs
// on the caller's executor; `context` and `options` must outlive it.
asio::awaitable<std::optional<resolve::Video>> read(std::string address,
                                                    const proc::FromBrowser& context,
                                                    const jvr_engine::download::Options& options);

}  // namespace jvr_tools::manifest
