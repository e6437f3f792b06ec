#include "download/run/finish.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "download/run/place.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"

namespace jvr_engine::download {
namespace {

using jvr_platform::IoError;

timespec timespec_of(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  timespec out{};
  out.tv_sec = static_cast<time_t>(seconds.count());
  out.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
  return out;
}

}  // namespace

std::expected<Outcome, Error> finish(Shared& shared, PartFile part,
                                     const std::filesystem::path& dest, std::uint64_t size,
                                     std::optional<std::chrono::system_clock::time_point> time,
                                     bool keep_state, bool flushed) {
  shared.every_byte_in();
  shared.set_state(RunState::Finishing);

  if (part.use_count() != 1 || !*part) {
    part.reset();
    return std::unexpected(Error::from(IoError::with(
        std::make_error_code(std::errc::device_or_resource_busy), "part file still in use")));
  }
  PartFile file = std::move(part);

  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::unexpected(Error::from(IoError::from_errno(EFBIG)));
  }
  if (auto sized = file->resize(size); !sized) {
    return std::unexpected(Error::from(std::move(sized.error())));
  }
  // The data and the length; the times set below need no flush of their own.
  if (!flushed) {
    if (auto synced = file->sync(); !synced) {
      return std::unexpected(Error::from(std::move(synced.error())));
    }
  }
  if (time) {
    const timespec at = timespec_of(*time);
    const timespec times[2] = {at, at};  // last access, last change of the data
    (void)::futimens(file->get(), times);
  }

  // Held open, and so locked, until the state file is gone: a second run of this state that
  // starts now finds the download finished instead of a part file to take.
  auto placed = place(naming::part_path(dest), dest);
  if (!placed) return std::unexpected(std::move(placed.error()));

  std::error_code ignored;
  if (keep_state) {
    shared.kept_state(state::state_path(dest));
  } else {
    std::filesystem::remove(state::state_path(dest), ignored);
  }
  file.reset();
  return Outcome{std::move(*placed), size};
}

}  // namespace jvr_engine::download
