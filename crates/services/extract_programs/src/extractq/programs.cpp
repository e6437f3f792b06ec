#include "skerrydownloadmanager/extractq/programs.hpp"

#include <cstdlib>

#include "jvr_extract/extract.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::extractq {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A test build's stand-ins for what the environment names; read only off-screen. The names
// stay inside the test build, so a build without the hooks holds not even them.
enum class Hook { SevenZip, Mossbrook, TrashDir };

std::optional<std::string> test_hook([[maybe_unused]] Hook hook) {
#ifdef JVR_TEST_HOOKS
  if (!offscreen()) return std::nullopt;
  switch (hook) {
    case Hook::SevenZip:
      return env("JVR_TEST_7ZIP");
    case Hook::Mossbrook:
      return env("JVR_TEST_MOSSBROOK");
    case Hook::TrashDir:
      return env("JVR_TEST_TRASH_DIR");
  }
#endif
  return std::nullopt;
}

// The hook's program: "none" (or nothing) says there is none; any other value is taken as is.
std::optional<fs::path> hooked_program(const std::string& value) {
  if (value.empty() || kiln_text::ascii_lower(value) == "none") return std::nullopt;
  return fs::path(value);
}

}  // namespace

std::optional<fs::path> seven_zip() {
  if (auto hook = test_hook(Hook::SevenZip)) return hooked_program(*hook);
  return jvr_extract::external::find_7zip(env("PATH").value_or(""));
}

std::optional<fs::path> mossbrook() {
  if (auto hook = test_hook(Hook::Mossbrook)) return hooked_program(*hook);
  return jvr_extract::mossbrook::find_mossbrook(env("PATH").value_or(""));
}

std::optional<std::string> trash_hook() {
  return test_hook(Hook::TrashDir);
}

}  // namespace skerrydownloadmanager::extractq
