#pragma once
// The command line's video routines: one look-up of a page, the engine video and gallery jobs
// fetch with, and the readings of the video arguments. Include only in asynchronous code: this
// header brings Asio with it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <asio/awaitable.hpp>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_tools/declared.hpp"
#include "jvr_tools/streams.hpp"
#include "jvr_tools/subs.hpp"

namespace jvr_cli {

using LookedPage =
    std::pair<jvr_tools::resolve::Looked, std::optional<jvr_tools::declared::Declared>>;

// Runs on a blocking worker while yt-dlp looks the page up, with no browser's cookies; the
// page fetch of a declared video goes through the runtime, which no caller of this drives.
// The arguments are the caller's, who awaits at once (GCC 12 destroys a temporary passed by
// value to a coroutine twice).
asio::awaitable<jvr_tools::proc::Result<LookedPage>> look_up_page(
    const std::shared_ptr<jvr_engine::rt::Runtime>& runtime, const std::filesystem::path& program,
    const std::string& page, const jvr_engine::download::Options& options);

// The command line's network for a subcommand: the engine's options for that many connections,
// through the proxy and the route (none: no binding), handed to every helper command built from
// now on.
jvr_engine::download::Options helper_net(std::uint32_t connections,
                                         jvr_engine::download::Proxy proxy,
                                         std::optional<jvr_engine::net::Route> route);

std::string js_runtime_note();

// "en, FR,,none" as en and FR; "ALL" as all; "none" and an empty text as no language.
jvr_tools::video::Subs subs_arg(std::string_view subs, bool automatic, bool embed);

}  // namespace jvr_cli
