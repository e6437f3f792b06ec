#pragma once
// Steps the fresh HTTP, fresh FTP and resume runs share once the part file exists.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "download/transfer/ctx.hpp"
#include "download/transfer/part_file.hpp"
#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_engine/verify/hash.hpp"

namespace jvr_engine::download {

// Twice the time the first answer took, at least 20 ms.
std::chrono::steady_clock::duration takeover_after(std::chrono::nanoseconds first_answer);

// The host of the address for events; "?" when it has none.
std::string host_or_mark(const url::Url& address);

// Puts a fresh plan of the whole file into the shared state.
void plan_whole(Shared& shared, std::uint64_t size, std::uint64_t min_piece,
                std::chrono::steady_clock::duration takeover);

// The segmented transfer gave up on ranges: no plan, and the download can no longer be resumed.
void as_one_stream(Shared& shared);

// Removes the resume state file of `dest`; a missing file is no failure. Blocking.
std::expected<void, Error> remove_state(const std::filesystem::path& dest);

// The body written from offset 0 as one stream; any old state file of `dest` goes first, since
// it would describe segments this stream overwrites. The bytes written.
asio::awaitable<std::expected<std::uint64_t, Error>> stream_whole(
    Body body, PartFile part, std::filesystem::path dest, std::shared_ptr<Shared> shared,
    std::shared_ptr<limiter::Limiter> global);

// Asks the server again for the whole file from its first byte.
using AskAgain = std::function<asio::awaitable<std::expected<Body, Error>>(const Ctx&)>;

// What a transfer left in the part file: the bytes written, and whether the last state save
// flushed all of them to the disk.
struct Written {
  std::uint64_t bytes = 0;
  bool flushed = false;
};

// A file of known size: a fresh plan of the whole file, fetched in segments with `state` kept
// beside it; when the server turns out to refuse ranges, the whole file again as one stream
// from `again`. `opening`: the first answer, open at offset 0.
asio::awaitable<std::expected<Written, Error>> transfer_known_size(
    std::optional<Body> opening, state::ResumeState state, std::shared_ptr<Ctx> ctx,
    std::chrono::steady_clock::duration takeover, AskAgain again);

// The checksum check and the rename into place. `part` must be the run's last reference to the
// part file.
asio::awaitable<std::expected<Outcome, Error>> verify_and_finish(
    std::filesystem::path dest, std::optional<verify::Hash> checksum, PartFile part,
    Written written, std::optional<std::chrono::system_clock::time_point> file_time,
    std::shared_ptr<Shared> shared, bool keep_state);

}  // namespace jvr_engine::download
