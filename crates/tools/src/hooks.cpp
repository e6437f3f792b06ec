/*
 * Answers which services, keys and settings a test build takes from the environment instead of the
 * real ones. An empty answer tells the caller to use its normal value. Built without
 * JVR_TEST_HOOKS, the same functions exist but read nothing, so callers need no conditional code.
 */
#include "hooks.hpp"

#ifdef JVR_TEST_HOOKS
#include <cstdlib>

#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#endif

namespace jvr_tools::hooks {

#ifdef JVR_TEST_HOOKS
namespace {

std::optional<std::string> test_env(const char* name) {
  if (!skerrydownloadmanager::offscreen()) return std::nullopt;
  const char* value = std::getenv(name);
  // A variable set to an empty text counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> release_base() {
  return test_env("JVR_TEST_RELEASE_BASE");
}

std::optional<std::string> release_keys() {
  const auto path = test_env("JVR_TEST_RELEASE_KEYS");
  // An unset hook leaves the real keys in use, unlike a hook whose file can't be read.
  if (!path) return std::nullopt;
  // A hook that names no readable file gives a key block that verifies nothing.
  return kiln_os::read_regular(*path, kiln_os::bound::kRecord).value_or(std::string());
}
std::optional<std::string> video_base() {
  return test_env("JVR_TEST_VIDEO_BASE");
}

std::optional<std::string> video_suffix() {
  return test_env("JVR_TEST_VIDEO_SUFFIX");
}

std::optional<std::string> update_feed() {
  // Read directly, since test_env would answer only off-screen.
  const char* value = std::getenv("JVR_UPDATE_FEED");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> install_kind() {
  return test_env("JVR_TEST_INSTALL_KIND");
}
#else
std::optional<std::string> release_base() {
  return std::nullopt;
}
std::optional<std::string> release_keys() {
  return std::nullopt;
}
std::optional<std::string> video_base() {
  return std::nullopt;
}
std::optional<std::string> video_suffix() {
  return std::nullopt;
}
std::optional<std::string> update_feed() {
  return std::nullopt;
}
std::optional<std::string> install_kind() {
  return std::nullopt;
}
#endif

}  // namespace jvr_tools::hooks
