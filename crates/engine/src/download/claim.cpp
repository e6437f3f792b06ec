#include "jvr_engine/download/claim.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "jvr_platform/io_error.hpp"

namespace jvr_engine::download {
namespace {

// How many taken candidates a claim walks past before it gives up.
constexpr std::uint32_t kMaxFailures = 100;

}  // namespace

std::expected<Claimed, Error> claim_free(const std::filesystem::path& folder,
                                         std::string_view name) {
  std::uint32_t failed = 0;
  for (;;) {
    auto candidate = naming::unique_path(folder, name);
    if (!candidate) {
      return std::unexpected(Error::from(jvr_platform::IoError::with(
          std::make_error_code(std::errc::file_exists), naming::message(candidate.error()))));
    }
    // Another download of this process won the name since it looked free.
    auto reservation = naming::reserve(*candidate);
    if (!reservation) {
      if (failed >= kMaxFailures) {
        return std::unexpected(Error::from(jvr_platform::IoError::from_errno(EEXIST)));
      }
      ++failed;
      continue;
    }
    // Created new, so that a file another program made meanwhile is never taken over.
    const int fd =
        ::open(naming::part_path(*candidate).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0) {
      return Claimed{std::move(*candidate), std::move(*reservation), jvr_platform::UniqueFd(fd)};
    }
    auto error = jvr_platform::IoError::last_os_error();
    if (!error.is(std::errc::file_exists) || failed >= kMaxFailures) {
      return std::unexpected(Error::from(std::move(error)));
    }
    ++failed;
  }
}

}  // namespace jvr_engine::download
