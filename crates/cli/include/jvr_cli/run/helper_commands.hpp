#pragma once
// The helper-program subcommands (installs, galleries), which run yt-dlp, gallery-dl and
// ffmpeg: the window program brings them, and the program's front, which maps the engine's
// libraries only, hands these subcommands on to it. Include only in asynchronous code: this
// header brings Asio with it.

#include <expected>

#include <asio/awaitable.hpp>

#include "jvr_cli/cli/cli.hpp"
#include "jvr_cli/failure/failure.hpp"
#include "jvr_cli/run/stop_watch.hpp"
#include "jvr_engine/download/proxy.hpp"

namespace jvr_cli {

class HelperCommands {
 public:
  virtual ~HelperCommands() = default;
  // One of the subcommands that `helper_command` names, under the command's stop watcher; it
  // and the helper programs it starts go through the proxy.
  virtual asio::awaitable<std::expected<void, Failure>> run(Cmd command,
                                                            jvr_engine::download::Proxy proxy,
                                                            bool json,
                                                            const StopWatch& stop) const = 0;
};

}  // namespace jvr_cli
