/*
 * Checks the system name built from os-release text and a kernel release, and that end_process
 * kills a child process.
 */
#include "jvr_platform/system_info.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Either kind of quote, a carriage return and backslash escapes are undone. A commented line does
// not count, so the name falls back to Linux, and an empty kernel leaves out the brackets.
TEST(OsVersion, ReadsPrettyNameAndKernel) {
  struct Case {
    std::string_view release;
    std::string_view kernel;
    std::string_view want;
  };
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "6.1.0",
       "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0)"},
      {"PRETTY_NAME='Arch Linux'", "6.7.1-arch1", "Arch Linux (kernel 6.7.1-arch1)"},
      {"PRETTY_NAME=Bare\r\n", "", "Bare"},
      {"PRETTY_NAME=\"Say \\\"hi\\\"\"", "1", "Say \"hi\" (kernel 1)"},
      {"NAME=Thing\n# PRETTY_NAME=commented\n", "5", "Linux (kernel 5)"},
      {"", "", "Linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.release));
    EXPECT_EQ(jvr_platform::os_version_of(c.release, c.kernel), c.want);
  }
  EXPECT_FALSE(jvr_platform::os_version().empty());
}

TEST(EndProcess, KillsTheChild) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;)
      pause();
  }
  jvr_platform::end_process(static_cast<std::uint32_t>(child));
  int status = 0;
  // Waits for the child to end and reaps it, so no zombie is left.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace
