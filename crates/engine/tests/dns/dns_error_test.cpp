/*
 * Builds DnsError values of four kinds and compares text() with the exact sentence a user reads,
 * so any change of wording has to be made here too.
 */
#include "jvr_engine/dns/dns_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jvr_engine::dns {
namespace {

TEST(DnsError, EachVariantRendersItsSentence) {
  struct Case {
    DnsError error;
    std::string sentence;
  };
  // The members are filled by position: the DNS label comes first and the host second, so swapping
  // them would still compile but turn the sentence round.
  const std::vector<Case> cases = {
      {DnsError::NoSuchName{"Cloudflare", "nope.example"},
       "Cloudflare says nope.example doesn't exist"},
      {DnsError::Unreachable{"the system's DNS", "example.com", "Temporary failure"},
       "couldn't look up example.com with the system's DNS: Temporary failure"},
      {DnsError::Setup{"Quad9", "no server given"}, "Quad9: no server given"},
      {DnsError::Adapter{net::NetError::Down{"VPN"}}, "the network adapter VPN is not connected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(c.error.text(), c.sentence);
  }
}

}  // namespace
}  // namespace jvr_engine::dns
