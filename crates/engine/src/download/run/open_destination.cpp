#include <fcntl.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "download/run/claim.hpp"
#include "download/run/run_steps.hpp"
#include "download/run/runs.hpp"
#include "jvr_engine/disk/bounded.hpp"
#include "jvr_engine/disk/check.hpp"
#include "jvr_engine/disk/probe.hpp"
#include "jvr_engine/naming/fit.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "jvr_engine/naming/part_lock.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {
namespace {

namespace fs = std::filesystem;
using jvr_platform::IoError;

std::expected<void, Error> make_folder(const fs::path& folder) {
  if (folder.empty()) return {};
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed && !fs::is_directory(folder)) {
    return std::unexpected(Error(disk::unavailable_folder(folder)));
  }
  return {};
}

// The exact path the request names: held in this process, its old state file gone before the
// part file is emptied, so that a crash in between never leaves a state claiming bytes the part
// file no longer has.
std::expected<Claimed, Error> claim_exact(const disk::FileOpener& files, const fs::path& path) {
  auto reservation = naming::reserve(path);
  if (!reservation) return std::unexpected(Error(Error::InUse{path}));
  auto opened =
      files.open(naming::part_path(path), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (!opened) return std::unexpected(Error::from(std::move(opened.error())));
  std::unique_ptr<disk::File> file = std::move(*opened);
  // Emptied only once no other run holds it.
  if (!naming::lock_part(file->get())) return std::unexpected(Error(Error::InUse{path}));
  if (auto removed = remove_state(path); !removed) return std::unexpected(removed.error());
  if (auto emptied = file->resize(0); !emptied) {
    return std::unexpected(Error::from(std::move(emptied.error())));
  }
  return Claimed{path, std::move(*reservation), std::move(file)};
}

// A free name in the folder. Its part file is new, but a state file of an earlier download of
// that name may have outlived its part file.
std::expected<Claimed, Error> claim_in(const disk::FileOpener& files, const fs::path& folder,
                                       const std::string& name) {
  auto claimed = claim_free(files, folder, name);
  if (!claimed) return claimed;
  if (auto removed = remove_state(claimed->path); !removed) {
    return std::unexpected(removed.error());
  }
  return claimed;
}

std::expected<Claimed, Error> claim(const disk::FileOpener& files, const Request& request,
                                    const fs::path& folder, const std::string& name) {
  if (request.names_file) return claim_exact(files, request.dest);
  auto fitted = naming::fit_name(folder, name);
  if (!fitted) return std::unexpected(Error(Error::PathTooLong{folder / name}));
  return claim_in(files, folder, *fitted);
}

// On Linux a file extended by ftruncate is sparse already, so large files need no marking.
std::expected<void, Error> presize(disk::File& file, std::uint64_t size) {
  if (auto sized = file.resize(size); !sized) {
    return std::unexpected(Error::from(std::move(sized.error())));
  }
  return {};
}

}  // namespace

asio::awaitable<std::expected<Opened, Error>> open_destination(const Request& request,
                                                               std::string_view name,
                                                               std::optional<std::uint64_t> size,
                                                               bool ranges, const Options& options,
                                                               Shared& shared) {
  using Result = std::expected<Opened, Error>;
  const fs::path folder = request.names_file ? request.dest.parent_path() : request.dest;

  if (request.names_file) {
    const naming::Limits limits{
        .path = naming::path_limit(), .name = naming::kNameLimit, .bytes = true};
    if (!limits.fit(request.dest, naming::kSuffixRoom)) {
      co_return Result(std::unexpected(Error(Error::PathTooLong{request.dest})));
    }
  }

  // The volume's look-up, then the folder, the name and the part file's length, in one trip to
  // a blocking worker. The look-up comes before the folder is made: it walks up to the nearest
  // folder that exists.
  auto look_up = [folder = folder.empty() ? fs::path(".") : folder] {
    return disk::volume_of(folder);
  };
  auto claiming =
      [files = options.files, request, folder, name = std::string(name), size,
       hook = options.mark_hook](
          std::optional<std::optional<disk::Volume>> probed) -> std::expected<Claimed, Error> {
    // A volume that cannot be probed, or not in time, skips the checks.
    if (probed && *probed) {
      const disk::Volume& volume = **probed;
      // A file system of no size (/proc, /sys) would otherwise read as a full disk.
      if (!volume.holds_files) {
        return std::unexpected(
            Error::from(IoError::with(std::make_error_code(std::errc::operation_not_supported),
                                      "the folder " + folder.string() + " cannot hold files")));
      }
      if (size) {
        if (auto room = disk::check(volume, *size); !room) {
          return std::unexpected(Error::from(std::move(room.error())));
        }
      }
    }
    if (auto made = make_folder(folder); !made) return std::unexpected(std::move(made.error()));
    auto claimed = claim(*files, request, folder, name);
    if (!claimed) return claimed;
    if (hook) hook(naming::part_path(claimed->path));
    if (size) {
      if (auto sized = presize(*claimed->part, *size); !sized) {
        return std::unexpected(std::move(sized.error()));
      }
    }
    return claimed;
  };
  auto placing = disk::bounded_then(disk::kProbeLimit, std::move(look_up), std::move(claiming));
  auto claiming_wait = or_cancelled(std::move(placing));
  auto claimed = co_await std::move(claiming_wait);
  if (!claimed) co_return Result(std::unexpected(std::move(claimed.error())));
  // A claim cannot be cut short, but a stop during it still ends the run here; the part file
  // stays, as after any stop.
  if (cancelled(co_await asio::this_coro::cancellation_state)) {
    co_return Result(std::unexpected(Error(Error::Cancelled{})));
  }
  PartFile part = std::move(claimed->part);

  shared.downloading(claimed->path, size, ranges);
  co_return Result(Opened{std::move(claimed->path), std::move(claimed->reservation), part});
}

}  // namespace jvr_engine::download
