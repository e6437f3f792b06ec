#pragma once
// The transfer of a file whose size is known, over several connections, with the resume state
// kept current beside it. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <optional>

#include "download/transfer/ctx.hpp"
#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/state/resume_state.hpp"

namespace jvr_engine::download {

// Success: every segment reached its end. `first`: an answer open at offset 0, for
// connection 0.
asio::awaitable<std::expected<void, Error>> segmented(std::optional<Body> first,
                                                      state::ResumeState& state,
                                                      std::shared_ptr<Ctx> ctx);

}  // namespace jvr_engine::download
