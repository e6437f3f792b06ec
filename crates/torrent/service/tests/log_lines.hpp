/*
 * Adds an in-memory sink to the library's logger and takes it off again on destruction, so tests
 * can compare log lines as text.
 */
#pragma once
// The lines the torrent library logs while one of these lives.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "jvr_crash/logs/logs.hpp"

namespace torrent_test {

class LogLines {
 public:
  // Keeps the newest 256 lines; older ones drop out.
  LogLines() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
    auto& log = jvr_crash::logs::logger("jvr_torrent");
    // Level and message without a time, so a line reads "warning blocklist: ...".
    sink_->set_pattern("%l %v");
    log.sinks().push_back(sink_);
    level_ = log.level();
    log.set_level(spdlog::level::info);
  }
  ~LogLines() {
    auto& log = jvr_crash::logs::logger("jvr_torrent");
    std::erase(log.sinks(), sink_);
    log.set_level(level_);
  }
  // A copy's destructor would take the shared sink away from the original.
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::vector<std::string> lines() const {
    auto lines = sink_->last_formatted();
    // spdlog ends formatted lines with a newline, which expected texts leave out.
    for (auto& line : lines) {
      if (line.ends_with('\n')) line.pop_back();
    }
    return lines;
  }
  bool has(const std::string& line) const { return std::ranges::count(lines(), line) > 0; }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  spdlog::level::level_enum level_;
};

}  // namespace torrent_test
