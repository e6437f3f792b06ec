/*
 * Parses a hosts file given as text and checks which addresses find() returns for a name,
 * including names that must give none.
 */
#include "dns/hosts_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jvr_engine::dns {
namespace {

TEST(HostsFile, ListsEveryNameOfALine) {
  const HostsFile hosts = HostsFile::parse(
      "# comment line\n"
      "127.0.0.1\tlocalhost\n"
      "::1 localhost ip6-localhost  # trailing comment\n"
      "10.0.0.7 NAS.Home.Example. nas\n"
      "fe80::1%eth0 scoped.example\n"
      "not-an-address broken.example\n"
      "192.0.2.9 # nothing but a comment\n");
  struct Case {
    std::string host;
    std::vector<std::string> ips;
  };
  // Names match whatever their case and with or without a final dot, so "nas.home.example" finds
  // "NAS.Home.Example.". Addresses keep the order of their lines, as localhost shows. Lines with a
  // scoped address or an unreadable one add nothing, and words after # are not names.
  const std::vector<Case> cases = {
      {"localhost", {"127.0.0.1", "::1"}},
      {"ip6-localhost", {"::1"}},
      {"nas.home.example", {"10.0.0.7"}},
      {"NAS.home.example.", {"10.0.0.7"}},
      {"nas", {"10.0.0.7"}},
      {"scoped.example", {}},
      {"broken.example", {}},
      {"comment", {}},
      {"example.com", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    std::vector<std::string> found;
    for (const auto& ip : hosts.find(c.host))
      found.push_back(ip.to_string());
    EXPECT_EQ(found, c.ips);
  }
}

}  // namespace
}  // namespace jvr_engine::dns
