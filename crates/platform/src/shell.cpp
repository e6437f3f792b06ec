/*
 * Opens an argument in a given program without holding the caller, and reads a policy number from
 * the user's registry. The launch runs on a detached thread, which looks the program up, spawns it
 * with its standard streams on /dev/null and stays until it exits.
 */
#include "jvr_platform/shell.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

#include "jvr_platform/desktop_entry.hpp"
#include "kiln_tasks/thread.hpp"

extern char** environ;

namespace jvr_platform {
namespace {

// In a session of its own, so the browser outlives this program; waited for on this thread,
// so no child is left unreaped.
void run_browser(const std::filesystem::path& program, std::string argument) {
  const auto found = desktop::on_path(program.string());
  if (!found) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // posix_spawn takes pointers to mutable characters, hence the local copy; the child sees the
  // full path found as its argv[0].
  std::string path = found->string();
  char* argv[] = {path.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void com_on_this_thread() {}

void open_in(const std::filesystem::path& program, const std::string& argument,
             std::function<void(const kiln_tasks::Fault&)> on_fault) {
  // Both values are captured by copy, since the thread can still run after the caller's references
  // are gone.
  kiln_tasks::start_detached("open browser", std::move(on_fault),
                             [program, argument] { run_browser(program, argument); });
}

std::optional<std::uint32_t> zone_policy_in(const Registry& registry) {
  return registry.dword(kAttachmentsKey, "SaveZoneInformation");
}

// No registry and no usable value look the same to the caller: both give none.
std::optional<std::uint32_t> zone_policy() {
  const auto registry = Registry::user();
  if (!registry) return std::nullopt;
  return zone_policy_in(*registry);
}

}  // namespace jvr_platform
