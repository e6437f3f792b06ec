#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace jvr_platform {

enum class LogLevel : std::uint8_t { Info, Warning };

// Where the desktop services write their log lines; the program passes its logger. Called on
// the services' own threads.
using Log = std::function<void(LogLevel, std::string_view)>;

// Asks the program's window for a UI pass; safe from any thread.
using UiPass = std::function<void()>;

}  // namespace jvr_platform
