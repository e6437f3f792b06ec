#include "jvr_engine/net/net_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parsed_ip.hpp"

namespace jvr_engine::net {
namespace {

TEST(NetError, EachVariantRendersItsSentence) {
  struct Case {
    NetError error;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {NetError::Down{"Ethernet"}, "the network adapter Ethernet is not connected"},
      {NetError::Family{"Ethernet (192.168.1.20)", ip("2001:db8::1")},
       "2001:db8::1 can't be reached through Ethernet (192.168.1.20): it has no address of that "
       "kind (IPv4 or IPv6)"},
      {NetError::Family{"VPN", ip("10.0.0.7")},
       "10.0.0.7 can't be reached through VPN: it has no address of that kind (IPv4 or IPv6)"},
      {NetError::Unbound{"VPN"},
       "a server on this computer sent the download elsewhere, which would not go through VPN"},
      {NetError::NotSupported{"VPN", "FTP active mode"},
       "FTP active mode can't go through a chosen network adapter (VPN) yet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(c.error.text(), c.sentence);
  }
}

TEST(IpAddr, ParsesAndWritesBothFamilies) {
  struct Case {
    std::string text;
    std::string written;  // empty: not an address
    bool v4;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", "127.0.0.1", true},
      {"2606:4700:4700:0:0:0:0:1111", "2606:4700:4700::1111", false},
      {"::1", "::1", false},
      {"::ffff:1.2.3.4", "::ffff:1.2.3.4", false},
      {"[::1]", "", false},
      {"1.2.3", "", false},
      {"256.1.1.1", "", false},
      {"example.com", "", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = IpAddr::parse(c.text);
    if (c.written.empty()) {
      EXPECT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->to_string(), c.written);
    EXPECT_EQ(parsed->is_v4(), c.v4);
  }
}

}  // namespace
}  // namespace jvr_engine::net
