/*
 * Asks the C library's allocator to return free heap pages to the kernel.
 */
#include "jvr_platform/trim.hpp"

#include <malloc.h>

namespace jvr_platform {

void trim_memory() {
  (void)::malloc_trim(0);
}

}  // namespace jvr_platform
