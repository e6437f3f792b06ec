#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "jvr_engine/pac/wire.hpp"

namespace jvr_engine::pac {

inline constexpr const char* kRunnerName = "skerrydownloadmanager-pac";

// The runner program: JVR_TEST_PAC_RUNNER when set, else the one beside the running program.
std::optional<std::filesystem::path> find_runner();

// Runs one request in a new runner process and waits for its answer text, or for the reason it
// failed. The process is killed once the script has used kScriptTime (time spent in name
// look-ups not counted) or kLookupCap has passed, and is always reaped before this returns.
std::expected<std::string, std::string> run_script(const std::filesystem::path& runner,
                                                   const wire::Request& request);

}  // namespace jvr_engine::pac
