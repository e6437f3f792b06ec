/*
 * Turns a task's fault into one error event, its place before its text.
 */
#include "jvr_crash/logs/fault.hpp"

#include "jvr_crash/logs/logs.hpp"

namespace jvr_crash::logs {

void log_fault(const kiln_tasks::Fault& fault) {
  logger("jvr::tasks").error("{}: {}", fault.place.name(), fault.text());
}

}  // namespace jvr_crash::logs
