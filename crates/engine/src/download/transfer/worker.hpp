#pragma once
// One connection of a segmented download: takes segments from the planner, has the receive
// loop fetch them, and decides after each request whether to go on, retry, refresh the
// address, step aside or end. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "download/transfer/ctx.hpp"
#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/scoping.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// Ok: this connection has nothing more to do (done, stepped aside, or gave up while others
// run).
asio::awaitable<std::expected<void, Error>> worker(std::optional<Body> first,
                                                   std::shared_ptr<Ctx> ctx, std::uint32_t id);

// The exclusive end of the range the worker asks from `start`; none when it owns no segment.
std::optional<std::uint64_t> request_end(Ctx& ctx, std::uint32_t id, std::uint64_t start);

// One probe of the requested address ("bytes=0-0") for its current final address: the address
// and the request's headers without Range, or none.
asio::awaitable<std::optional<Origin>> refresh_final_url(
    Origin origin, DownloadClient client, std::shared_ptr<const unlock::Unlocker> unlocker,
    std::optional<std::vector<std::uint8_t>> post, bool site_agent, std::uint64_t size,
    std::shared_ptr<Shared> shared);

}  // namespace jvr_engine::download
