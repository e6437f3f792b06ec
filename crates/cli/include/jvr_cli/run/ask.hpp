#pragma once
// Automation requests to the running app.

#include <expected>
#include <string>

#include "jvr_cli/failure/failure.hpp"
#include "jvr_ipc/command.hpp"

namespace jvr_cli {

// The error of a request that did not reach the running app; `failure` says why.
Failure not_running(std::string failure);

// What ask makes of the request's outcome: the answer line is printed as it came, and an error
// answer fails as already reported.
std::expected<void, Failure> answered(std::expected<std::string, std::string> outcome);

// Sends one automation request to the running app and prints its answer.
std::expected<void, Failure> ask(const jvr_ipc::Command& command);

}  // namespace jvr_cli
