/*
 * Wraps log callbacks: one wrapper drops a warning equal to the one just before it, the other
 * turns task faults into warnings.
 */
#include "jvr_platform/desktop_log.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace jvr_platform {
namespace {

struct LastWarning {
  std::mutex mutex;
  std::optional<std::string> text;
};

}  // namespace

Log without_repeats(Log log) {
  if (!log) return log;
  // Shared, so copies of the returned function keep one memory.
  auto last = std::make_shared<LastWarning>();
  return [log = std::move(log), last](LogLevel level, std::string_view text) {
    {
      std::lock_guard lock(last->mutex);
      if (level == LogLevel::Warning) {
        if (last->text == text) return;
        last->text = std::string(text);
      } else {
        // Another level in between lets the same warning through again.
        last->text.reset();
      }
    }
    // Called after the lock is released, so the callback may log through this wrapper itself.
    log(level, text);
  };
}

std::function<void(const kiln_tasks::Fault&)> told_to(Log log) {
  return [log = std::move(log)](const kiln_tasks::Fault& fault) {
    if (log) log(LogLevel::Warning, std::string(fault.place.name()) + ": " + fault.text());
  };
}

}  // namespace jvr_platform
