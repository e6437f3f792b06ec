#pragma once
// Automation requests to the running app.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "jvr_cli/failure/failure.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_ipc/command.hpp"

namespace jvr_cli {

// The error of a request that did not reach the running app; `failure` says why.
Failure not_running(std::string failure);

// What ask makes of the request's outcome: an answer record or "ok" is printed as it came (an
// error record then fails as already reported); the channel's refusals, a missing answer and
// a failed exchange fail with a sentence that tells a closed app from one that didn't answer.
std::expected<void, Failure> answered(std::expected<std::string, jvr_ipc::SendError> outcome);

// Sends one automation request to the running app and prints its answer.
std::expected<void, Failure> ask(const jvr_ipc::Command& command);

// An action of `jvr_ipc::action` (pause, start, remove...) on downloads by id.
std::expected<void, Failure> act(std::string_view name, std::span<const std::uint64_t> ids);

// What pair makes of the request's outcome: the pairing instructions (with `json`, the answer
// as the app gave it), or the failure.
std::expected<void, Failure> paired(std::expected<std::string, jvr_ipc::SendError> outcome,
                                    bool json = false);

// Asks the running app for a new pairing code and prints how to pair with it.
std::expected<void, Failure> pair(bool json = false);

}  // namespace jvr_cli
