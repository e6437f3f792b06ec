#pragma once
// One install of a program at a time: in the process a later caller waits for the running
// install and takes its result; across processes a lock file in the program folder queues them.

#include <asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <functional>

#include "jvr_tools/error.hpp"
#include "jvr_tools/installed.hpp"

namespace jvr_tools {

using InstallResult = std::expected<Installed, Error>;

using Install = std::function<asio::awaitable<InstallResult>()>;

asio::awaitable<InstallResult> one_at_a_time(std::filesystem::path program_folder, Install install);
// The user's choice of the kind, with nothing fetched; else the install, one at a time.
asio::awaitable<InstallResult> chosen_or_install(std::filesystem::path tools, Kind kind,
                                                 Install install);

}  // namespace jvr_tools
