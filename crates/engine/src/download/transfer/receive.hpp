#pragma once
// One assignment of a connection: the requests for its range, the body streamed into the
// connection's writer under the limiters and the planner's claims, and the test that stops a
// connection much slower than its peers. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <variant>

#include "download/transfer/ctx.hpp"
#include "download/transfer/pace.hpp"
#include "jvr_engine/download/body.hpp"
#include "jvr_engine/download/error.hpp"

namespace jvr_engine::download {

struct Ending {
  // The worker's segment is complete on disk and ends here.
  struct Finished {
    std::uint64_t end = 0;
    bool operator==(const Finished&) const = default;
  };
  // The worker no longer owns its place in the segment.
  struct Lost {
    bool operator==(const Lost&) const = default;
  };
  // The (capped) request read its whole range and the segment still has bytes.
  struct More {
    std::uint64_t at = 0;  // where the request stopped: the writer's position
    bool operator==(const More&) const = default;
  };
  std::variant<Finished, Lost, More> value;
  bool operator==(const Ending&) const = default;
};

// Some(end) when the assignment completed the worker's segment; none when it ended without
// completing it or lost it.
asio::awaitable<std::expected<std::optional<std::uint64_t>, Error>> receive_all(
    std::optional<Body> body, std::shared_ptr<Ctx> ctx, Target target, std::uint64_t start,
    std::uint64_t end, std::uint64_t overlap, std::uint32_t id, bool first);

asio::awaitable<std::expected<Ending, Error>> receive(Body body, std::shared_ptr<Ctx> ctx,
                                                      std::uint64_t start, std::uint64_t end,
                                                      std::uint64_t overlap, std::uint32_t id,
                                                      bool first);

// Bytes per second: a floating-point division, truncated and saturating; the largest value
// for a zero duration.
std::uint64_t rate(std::uint64_t bytes, std::chrono::steady_clock::duration d);

// Keeps the run's best single-request speed and its best windowed total rate.
void note_best(Ctx& ctx, const Pace& pace,
               std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// Whether the connection is so much slower than its peers that it should start again.
bool should_shed(Ctx& ctx, const Pace& pace, std::uint64_t cursor, std::uint32_t id,
                 std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace jvr_engine::download
