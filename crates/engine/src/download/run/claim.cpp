#include "download/run/claim.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "jvr_engine/naming/part_lock.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::download {
namespace {

// How many taken candidates a claim walks past before it gives up.
constexpr std::uint32_t kMaxFailures = 100;

// The part file a run killed before its first state save left: taken over once this run holds
// its lock and still no state file names it.
std::unique_ptr<disk::File> take_orphan(const disk::FileOpener& files,
                                        const std::filesystem::path& candidate) {
  auto opened = files.open(naming::part_path(candidate), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (!opened) return nullptr;
  std::unique_ptr<disk::File> file = std::move(*opened);
  if (!naming::lock_part(file->get())) return nullptr;
  struct stat info {};
  if (::fstat(file->get(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  std::error_code failed;
  if (std::filesystem::exists(state::state_path(candidate), failed) || failed) return nullptr;
  if (!file->resize(0)) return nullptr;
  return file;
}

}  // namespace

std::expected<Claimed, Error> claim_free(const disk::FileOpener& files,
                                         const std::filesystem::path& folder,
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
    auto created =
        files.open(naming::part_path(*candidate), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    std::unique_ptr<disk::File> file;
    if (!created) {
      auto error = std::move(created.error());
      if (!error.is(std::errc::file_exists) || failed >= kMaxFailures) {
        return std::unexpected(Error::from(std::move(error)));
      }
      file = take_orphan(files, *candidate);
    } else if (naming::lock_part((*created)->get())) {
      file = std::move(*created);
    }  // else another run took it over as an orphan between its creation and this lock
    if (file) return Claimed{std::move(*candidate), std::move(*reservation), std::move(file)};
    if (failed >= kMaxFailures) {
      return std::unexpected(Error::from(jvr_platform::IoError::from_errno(EEXIST)));
    }
    ++failed;
  }
}

}  // namespace jvr_engine::download
