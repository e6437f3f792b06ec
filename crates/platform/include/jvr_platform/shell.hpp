#pragma once
// Small calls into the system that other parts make at one point each.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "jvr_platform/registry.hpp"

namespace jvr_platform {

// Threads that ask the desktop for file icons or open files call this first; the desktop here
// needs nothing per thread.
void com_on_this_thread();

// Starts the program with the one argument (an argv, never a shell) on a thread named
// "open browser"; whether it started is not reported. False when no thread could be had.
bool open_in(const std::filesystem::path& program, const std::string& argument);

// "SaveZoneInformation" of the attachment policy in the registry model; none when unset.
std::optional<std::uint32_t> zone_policy();
std::optional<std::uint32_t> zone_policy_in(const Registry& registry);

}  // namespace jvr_platform
