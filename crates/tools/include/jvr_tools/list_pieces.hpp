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

}  // namespace jvr_tools::streams
