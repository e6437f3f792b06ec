#pragma once
// The process's log: `logs/<name>.log` in the data folder, rolled at 2 MiB into three older
// copies, fed by the program's loggers (one per target, such as "skerrydownloadmanager::app").

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>

#include "jvr_crash/logs/rolling.hpp"

namespace jvr_crash::logs {

// Sets the log up once per process; on any failure the process runs without a log.
void init(const std::filesystem::path& data, const char* name);

// Returns once every line logged before it is with the system, after `limit` at the latest,
// and at once when there is no log.
void flush(std::chrono::seconds limit);

// The logger of a target; events before init, or filtered out, are dropped.
spdlog::logger& logger(std::string_view target);

// The last `count` lines of the log across its current file and its first rolled copy,
// oldest first.
std::vector<std::string> tail(const std::filesystem::path& data, std::string_view name,
                              std::size_t count);

}  // namespace jvr_crash::logs
