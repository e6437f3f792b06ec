#pragma once
// Follows a running download on the console. Include only in asynchronous code: this header
// brings Asio with it.

#include <expected>

#include <asio/awaitable.hpp>

#include "jvr_cli/failure/failure.hpp"
#include "jvr_engine/download/download.hpp"

namespace jvr_cli {

// A progress line (or object) every 500 ms; Ctrl+C asks the run to stop. Then the saved line,
// or the paused lines, or the engine's error as the failure.
asio::awaitable<std::expected<void, Failure>> watch(jvr_engine::download::Download download,
                                                    bool json);

}  // namespace jvr_cli
