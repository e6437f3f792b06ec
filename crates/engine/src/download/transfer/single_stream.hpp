#pragma once
// One answer written into the part file from offset 0, for a file whose size is not known or a
// server that refuses ranges. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>

#include "download/transfer/part_file.hpp"
#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/limiter/limiter.hpp"

namespace jvr_engine::download {

// The bytes written. ShortBody when the body ends off its stated length; Cancelled when the
// awaiting coroutine's slot fires, whose awaits must not throw on it (until_stopped's do not).
asio::awaitable<std::expected<std::uint64_t, Error>> single_stream(
    Body body, PartFile part, std::shared_ptr<Shared> shared,
    std::shared_ptr<limiter::Limiter> global);

}  // namespace jvr_engine::download
