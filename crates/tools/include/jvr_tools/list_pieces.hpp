#pragma once
// A stream's pieces, its media playlist fetched and read. Brings Asio with it.

#include <asio/awaitable.hpp>
#include <string>
#include <variant>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_tools/pieces.hpp"
#include "jvr_tools/streams.hpp"

namespace jvr_tools::streams {

// The pieces, a reason to leave the stream to yt-dlp, or the message of why it cannot be listed.
// Only the options' network settings are used.
asio::awaitable<std::variant<std::vector<pieces::Piece>, Helper, std::string>> list_pieces(
    Stream stream, jvr_engine::download::Options options);

// Whether the stream is an HLS media playlist with no end in it yet: what yt-dlp saves of it is
// only the part listed when it starts. A playlist that cannot be read counts as ended.
asio::awaitable<bool> still_recorded(Stream stream, jvr_engine::download::Options options);

}  // namespace jvr_tools::streams
