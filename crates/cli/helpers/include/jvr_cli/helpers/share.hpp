#pragma once
// The command line's network choices for the helper programs (yt-dlp, gallery-dl and the
// ffmpeg they start), which the window program runs: a video or gallery subcommand hands them
// over before it builds a helper's command, as the window's tick hands over the settings'.

#include "jvr_engine/download/options.hpp"

namespace jvr_cli {

// The options' proxy, their DNS choice and their route, for every helper command built from now
// on.
void share_with_helpers(const jvr_engine::download::Options& options);

}  // namespace jvr_cli
