#include "download/run/place.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "jvr_engine/naming/destination.hpp"
#include "kiln_atomic/atomic_write.hpp"

namespace jvr_engine::download {
namespace {

using jvr_platform::IoError;
using jvr_platform::IoResult;
using namespace std::chrono_literals;

constexpr int kLockRetries = 7;
constexpr auto kFirstWait = 10ms;
constexpr auto kLongestWait = 200ms;
// Each lost race means a file now holds a name, so the search is bounded.
constexpr int kNameAttempts = 100;

// Anything there, a dangling link included, and anything that cannot be checked.
bool occupied(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  if (error) return error != std::errc::no_such_file_or_directory;
  return status.type() != std::filesystem::file_type::not_found;
}

std::expected<std::filesystem::path, Error> free_variant(const std::filesystem::path& dest) {
  std::filesystem::path folder = dest.parent_path();
  if (folder.empty()) folder = ".";
  auto found = naming::unique_path(folder, dest.filename().string());
  if (!found) {
    return std::unexpected(Error::from(IoError::with(std::make_error_code(std::errc::file_exists),
                                                     naming::message(found.error()))));
  }
  return *found;
}

}  // namespace

std::expected<std::filesystem::path, Error> place(const std::filesystem::path& part,
                                                  const std::filesystem::path& dest,
                                                  const PlaceSteps& steps) {
  std::filesystem::path to = dest;
  if (occupied(dest)) {
    auto variant = free_variant(dest);
    if (!variant) return std::unexpected(std::move(variant.error()));
    to = std::move(*variant);
  }
  auto wait = std::chrono::milliseconds(kFirstWait);
  int lock_retries = 0;
  int name_attempts = 1;
  for (;;) {
    auto renamed = steps.rename(part, to);
    if (renamed) return to;
    const IoError& failed = renamed.error();
    if (failed.is(std::errc::file_exists) && name_attempts < kNameAttempts) {
      ++name_attempts;
      auto variant = free_variant(dest);
      if (!variant) return std::unexpected(std::move(variant.error()));
      to = std::move(*variant);
      continue;
    }
    if (kiln_atomic::is_transient_lock(failed) && lock_retries < kLockRetries) {
      ++lock_retries;
      if (steps.sleep) {
        steps.sleep(wait);
      } else {
        std::this_thread::sleep_for(wait);
      }
      wait = std::min(wait * 2, std::chrono::milliseconds(kLongestWait));
      continue;
    }
    return std::unexpected(Error::from(failed));
  }
}

}  // namespace jvr_engine::download
