#include "app/finishing/move_worker.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "jvr_platform/copy_keeping.hpp"
#include "jvr_platform/io_error.hpp"
#include "jvr_platform/rename.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

std::string text_of(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return jvr_platform::os_error_text(error.value());
  }
  return error.message();
}

// A name beside the target that nothing holds, hidden from the user's listing.
std::optional<fs::path> free_temporary(const fs::path& to) {
  for (int n = 0; n < 100; ++n) {
    fs::path candidate = to.parent_path() / (".jvr-move-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(n) + ".tmp");
    std::error_code error;
    if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
  }
  return std::nullopt;
}

MoveOutcome copy_across(const fs::path& from, const fs::path& to, bool replace) {
  if (!replace) {
    // Fail early, before copying what can be big; the final rename checks again.
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error)))
      return std::unexpected(jvr_platform::os_error_text(EEXIST));
  }
  const auto temporary = free_temporary(to);
  if (!temporary) return std::unexpected(jvr_platform::os_error_text(EEXIST));
  const auto copied = jvr_platform::copy_keeping(from, *temporary);
  if (!copied) return std::unexpected(copied.error().message);
  std::optional<std::string> failed;
  if (replace) {
    std::error_code error;
    fs::rename(*temporary, to, error);
    if (error) failed = text_of(error);
  } else if (auto placed = jvr_platform::rename_no_replace(*temporary, to); !placed) {
    failed = placed.error().message;
  }
  if (failed) {
    std::error_code ignored;
    fs::remove(*temporary, ignored);
    return std::unexpected(std::move(*failed));
  }
  return *copied;
}

}  // namespace

MoveOutcome move_file(const fs::path& from, const fs::path& to, bool replace) {
  std::error_code error;
  if (replace) {
    fs::rename(from, to, error);
    if (!error) return jvr_platform::Unkept{};
    if (error != std::errc::cross_device_link) return std::unexpected(text_of(error));
  } else {
    auto renamed = jvr_platform::rename_no_replace(from, to);
    if (renamed) return jvr_platform::Unkept{};
    if (!renamed.error().is(std::errc::cross_device_link))
      return std::unexpected(renamed.error().message);
  }

  MoveOutcome copied = copy_across(from, to, replace);
  if (!copied) return copied;
  // An original that is gone already leaves the copy as the only one, which then stays.
  fs::remove(from, error);
  if (error) {
    // Never two copies: the original stays where the row says it is.
    std::string failed = text_of(error);
    std::error_code ignored;
    fs::remove(to, ignored);
    return std::unexpected(std::move(failed));
  }
  return copied;
}

}  // namespace skerrydownloadmanager::app
