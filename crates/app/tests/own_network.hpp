#pragma once
// A network namespace of the test's own: the test's thread, and every program it starts, live in
// it for the test's length, so that addresses past loopback can be this computer's.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace own_network {

inline bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class OwnNetworkTest : public ::testing::Test {
 protected:
  // Makes the namespace, brings its loopback up, runs each "ip" command in it (without "ip")
  // and moves the thread in; skips the test without root or a usable "ip netns".
  void enter(const std::string& prefix, const std::vector<std::string>& commands) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    ns_ = prefix + std::to_string(::getpid());
    made_ = shell("ip netns add " + ns_);
    bool ready = made_ && shell("ip -n " + ns_ + " link set lo up");
    for (const auto& command : commands)
      ready = ready && shell("ip -n " + ns_ + " " + command);
    if (!ready) GTEST_SKIP() << "ip netns is not usable here";
    home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int inside = ::open(("/run/netns/" + ns_).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inside, 0);
    ASSERT_EQ(::setns(inside, CLONE_NEWNET), 0);
    ::close(inside);
  }
  void TearDown() override {
    if (home_ >= 0) {
      EXPECT_EQ(::setns(home_, CLONE_NEWNET), 0);
      ::close(home_);
    }
    if (made_) shell("ip netns del " + ns_);
  }

 private:
  std::string ns_;
  bool made_ = false;
  int home_ = -1;
};

}  // namespace own_network
