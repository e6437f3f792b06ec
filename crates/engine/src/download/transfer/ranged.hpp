#pragma once
// The ranged request of a connection and every check of its answer before a byte of it is
// taken. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>

#include "download/transfer/ctx.hpp"
#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/error.hpp"

namespace jvr_engine::download {

// Asks [from, end) of the worker's copy of the target; gives a body that starts at `from`.
asio::awaitable<std::expected<Body, Error>> request(std::shared_ptr<Ctx> ctx, Target target,
                                                    std::uint64_t from, std::uint64_t end);

}  // namespace jvr_engine::download
