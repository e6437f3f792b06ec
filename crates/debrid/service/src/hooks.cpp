/*
 * Supplies the test replacements for the services' addresses; a build without the hooks yields
 * none, so callers need no conditional code.
 */
#include "hooks.hpp"

#ifdef JVR_TEST_HOOKS
#include <cstdlib>

#include "skerrydownloadmanager/root/offscreen.hpp"
#endif

namespace jvr_debrid::hooks {

#ifdef JVR_TEST_HOOKS
namespace {

// Outside the off-screen mode the variable is not even read. Unset and empty both give none, and
// the value is copied because getenv's buffer can change later.
std::optional<std::string> test_env(const char* name) {
  if (!skerrydownloadmanager::offscreen()) return std::nullopt;
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> debrid_base() {
  return test_env("JVR_TEST_DEBRID_BASE");
}
std::optional<std::string> debrid_pages() {
  return test_env("JVR_TEST_DEBRID_PAGES");
}
#else
std::optional<std::string> debrid_base() {
  return std::nullopt;
}
std::optional<std::string> debrid_pages() {
  return std::nullopt;
}
#endif

}  // namespace jvr_debrid::hooks
