/*
 * Writes bytes to a path through the atomic writer in its private mode, passing its result on.
 */
#include "jvr_ipc/private_write.hpp"

#include "kiln_atomic/atomic_write.hpp"

namespace jvr_ipc {

jvr_platform::IoResult<void> private_write(const std::filesystem::path& path,
                                           std::string_view bytes) {
  return kiln_atomic::atomic_write(path, bytes, kiln_atomic::Privacy::Private);
}

}  // namespace jvr_ipc
