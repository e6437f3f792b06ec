#pragma once

#include <mutex>

namespace jvr_platform {

// The program-wide clipboard lock, taken by the toolkit's copy and paste and by the clipboard
// reader, so a read never races the program's own write. Tried without waiting: the answer
// does not own the lock when someone else in the program holds it.
std::unique_lock<std::mutex> clipboard_lock();

}  // namespace jvr_platform
