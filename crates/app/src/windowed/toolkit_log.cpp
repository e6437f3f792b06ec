/*
 * Sends the toolkit's messages to one named logger: warnings and info keep their level, and a
 * message of another level is written as debug.
 */
#include "toolkit_log.hpp"

#include <string_view>

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager::windowed {

tk::LogSink toolkit_log() {
  return [](tk::LogLevel level, std::string_view text) {
    auto& toolkit = jvr_crash::logs::logger("skerrydownloadmanager::toolkit");
    // Passed as an argument, the text may hold braces without their being read as format fields.
    if (level == tk::LogLevel::Warning)
      toolkit.warn("{}", text);
    else if (level == tk::LogLevel::Info)
      toolkit.info("{}", text);
    else
      toolkit.debug("{}", text);
  };
}

}  // namespace skerrydownloadmanager::windowed
