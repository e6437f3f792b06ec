#pragma once
// Where the program's tasks and threads tell their faults (kiln_tasks): an error line of the
// log, topic the fault's place.

#include "kiln_tasks/fault.hpp"

namespace jvr_crash::logs {

// "<place>: ended by an exception: <what>", as an error of the target "jvr::tasks".
void log_fault(const kiln_tasks::Fault& fault);

}  // namespace jvr_crash::logs
