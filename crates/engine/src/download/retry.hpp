#pragma once
// What a failed attempt leads to: one decision for the first contact of a run and for every
// connection of a transfer, apart from the waiting and the bookkeeping it asks for.

#include <cstdint>
#include <optional>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/hosts/host_limits.hpp"

namespace jvr_engine::download {

enum class Retry : std::uint8_t {
  Again,    // once more, after retry_wait
  AtOnce,   // a slow connection gave way: a new request now, no attempt counted
  Fatal,    // ends the run, whatever else still runs
  Fail,     // ends this connection; alone, it ends the run
  GiveUp,   // out of attempts; ends this connection, and the run when none other runs
  Limited,  // the host allows no more connections: this one ends quietly
  Refresh,  // the address may have moved: ask the original one again
};

// A failed attempt as the decision sees it.
struct Failure {
  // The first contact of a run: only transient errors are tried again.
  bool first = false;
  // Attempts in a row without progress, this one counted.
  std::uint32_t attempts = 1;
  // Other connections of the transfer still at work.
  std::uint32_t others = 0;
  // The host limits' answer to this refusal, when they were told of it (asks_host_limits).
  std::optional<hosts::Refused> refused;
};

// The server turning away one more connection while others run.
bool refusal(const Error& error);

// Whether the host limits learn of this failure before the decision.
bool asks_host_limits(const Error& error, const Failure& failure);

Retry decide(const Error& error, const Failure& failure, const Options& options);

}  // namespace jvr_engine::download
