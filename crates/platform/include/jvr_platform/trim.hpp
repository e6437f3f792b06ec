#pragma once
// Handing the memory the process no longer uses back to the system, while the main window is
// hidden and nothing is drawn.

namespace jvr_platform {

// Returns the allocator's free pages to the system; it cannot fail.
void trim_memory();

}  // namespace jvr_platform
