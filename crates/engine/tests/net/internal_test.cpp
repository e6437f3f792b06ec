// Which hosts lead into this computer or the user's own network.
#include "jvr_engine/net/internal.hpp"

#include <gtest/gtest.h>

namespace jvr_engine::net {
namespace {

TEST(Internal, HostsByTheirNameOrAddress) {
  struct Case {
    const char* host;
    bool internal;
  };
  const Case cases[] = {
      {"", true},
      {"router", true},
      {"LOCALHOST", true},
      {"printer.local.", true},
      {"nas.lan", true},
      {"box.home.arpa", true},
      {"wiki.intranet", true},
      {"db.internal", true},
      {"app.localhost", true},
      {"example.com", false},
      {"local.example.com", false},
      {"0.1.2.3", true},
      {"10.0.0.1", true},
      {"100.64.0.1", true},
      {"100.128.0.1", false},
      {"127.0.0.1", true},
      {"169.254.1.1", true},
      {"172.16.0.1", true},
      {"172.32.0.1", false},
      {"192.0.0.8", true},
      {"192.0.2.1", false},
      {"192.168.1.1", true},
      {"198.18.0.1", true},
      {"198.20.0.1", false},
      {"224.0.0.1", true},
      {"255.255.255.255", true},
      {"8.8.8.8", false},
      {"[::]", true},
      {"[::1]", true},
      {"::1", true},
      {"[ff02::1]", true},
      {"[fe80::1]", true},
      {"[fec0::1]", true},
      {"[fd00::1]", true},
      {"[::ffff:192.168.0.1]", true},
      {"[::ffff:8.8.8.8]", false},
      {"[::10.0.0.1]", true},
      {"[64:ff9b::7f00:1]", true},
      {"[64:ff9b::808:808]", false},
      {"[2002:c0a8:101::1]", true},
      {"[2606:4700::1111]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(internal_host(c.host), c.internal);
  }
}

}  // namespace
}  // namespace jvr_engine::net
