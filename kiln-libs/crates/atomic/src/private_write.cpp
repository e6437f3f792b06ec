/*
 * Offers three overloads for saving one string, a list of pieces or content made step by step;
 * each forwards to atomic_write with Privacy::Private, so that setting is fixed here and errors
 * pass through unchanged.
 */
#include "kiln_atomic/private_write.hpp"

#include "kiln_atomic/atomic_write.hpp"

namespace kiln_atomic {

kiln_os::IoResult<void> private_write(const std::filesystem::path& path, std::string_view bytes) {
  return atomic_write(path, bytes, Privacy::Private);
}

kiln_os::IoResult<void> private_write(const std::filesystem::path& path,
                                      std::span<const std::string_view> pieces) {
  return atomic_write(path, pieces, Privacy::Private);
}

kiln_os::IoResult<void> private_write(const std::filesystem::path& path, const NextPieces& next) {
  return atomic_write(path, next, Privacy::Private);
}

}  // namespace kiln_atomic
