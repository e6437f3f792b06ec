#pragma once
// The video and playlist subcommands, which the helper commands hand on to.

#include <expected>
#include <string>

#include <asio/awaitable.hpp>

#include "jvr_cli/cli/cli.hpp"
#include "jvr_cli/failure/failure.hpp"
#include "jvr_cli/run/stop_watch.hpp"
#include "jvr_engine/download/proxy.hpp"
#include "jvr_tools/installed.hpp"
#include "jvr_tools/video.hpp"

namespace jvr_cli {

// Each goes through the proxy, and so do the helper programs it starts.
asio::awaitable<std::expected<void, Failure>> video_info(Cmd::VideoInfo command,
                                                         jvr_engine::download::Proxy proxy,
                                                         bool json);
asio::awaitable<std::expected<void, Failure>> video_get(Cmd::VideoGet command,
                                                        jvr_engine::download::Proxy proxy,
                                                        bool json, const StopWatch& stop);
asio::awaitable<std::expected<void, Failure>> playlist_info(Cmd::PlaylistInfo command,
                                                            jvr_engine::download::Proxy proxy,
                                                            bool json);
asio::awaitable<std::expected<void, Failure>> playlist_get(Cmd::PlaylistGet command,
                                                           jvr_engine::download::Proxy proxy,
                                                           bool json, const StopWatch& stop);

// The helper-program folder and the yt-dlp to run in it, or the sentence that says why not.
struct VideoTools {
  std::filesystem::path folder;
  jvr_tools::Installed ytdlp;
};
std::expected<VideoTools, Failure> video_tools();

// An ended job's state in the user's words: the failure's own sentence, or that it stopped.
std::string state_words(const jvr_tools::video::State& state);

// A job stopped by a stop signal: its line, and the failure that ends the command interrupted.
std::unexpected<Failure> stopped_to_continue(bool json);

}  // namespace jvr_cli
