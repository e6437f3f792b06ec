#include "jvr_platform/dial_up.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "jvr_test/temp_dir.hpp"

namespace {

// Only links of the PPP type count as dial-up; wired, loopback and unreadable entries do not.
TEST(DialUp, OnlyPppLinksCountAsDialUp) {
  jvr_test::TempDir net;
  const struct {
    const char* name;
    const char* type;  // nullptr: no type file
  } links[] = {{"lo", "772\n"},   {"eth0", "1\n"},  {"ppp1", "512\n"},
               {"ppp0", "512\n"}, {"odd", nullptr}, {"bad", "x\n"}};
  for (const auto& link : links) {
    std::filesystem::create_directories(net / link.name);
    if (link.type) jvr_test::write_file(net / link.name / "type", link.type);
  }
  // A FIFO in place of a type file is no link, and not waited on.
  std::filesystem::create_directories(net / "ppp9");
  ASSERT_EQ(::mkfifo((net / "ppp9" / "type").c_str(), 0600), 0);
  EXPECT_EQ(jvr_platform::ppp_links_in(net.path()), (std::vector<std::string>{"ppp0", "ppp1"}));
  EXPECT_TRUE(jvr_platform::ppp_links_in(net / "missing").empty());
}

}  // namespace
