/*
 * Checks the built-in DNS presets, the settings made from them for each transport, and the reading
 * of typed server lists. The preset tests take their expected names and addresses partly from the
 * preset table itself, so they check how the parts are joined, while the parser tests use fixed
 * text.
 */
#include "jvr_engine/dns/choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_engine/dns/preset.hpp"

namespace jvr_engine::dns {
namespace {

using net::SocketAddr;

// The match is exact, letter case included, and the order of the table is fixed as well.
TEST(Preset, FoundByItsExactId) {
  ASSERT_NE(Preset::by_id("cloudflare"), nullptr);
  EXPECT_EQ(Preset::by_id("cloudflare"), &presets()[0]);
  EXPECT_EQ(Preset::by_id("Cloudflare"), nullptr);
  EXPECT_EQ(Preset::by_id(""), nullptr);
  const std::vector<std::string> ids = {"cloudflare", "google", "quad9", "adguard", "nextdns"};
  ASSERT_EQ(presets().size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(presets()[i].id, ids[i]);
}

TEST(Preset, EveryRowParsesAndFollowsTheAddressRules) {
  for (const auto& preset : presets()) {
    SCOPED_TRACE(std::string(preset.id));
    for (std::size_t i = 0; i < preset.addresses.size(); ++i) {
      auto ip = net::IpAddr::parse(preset.addresses[i]);
      ASSERT_TRUE(ip);
      // The first two addresses of a preset are IPv4 and any after them are IPv6.
      EXPECT_EQ(ip->is_v4(), i < 2);
    }
    EXPECT_TRUE(preset.doh_address.starts_with("https://"));
    // The nextdns address lacks the usual ending because the user's id is appended to it as the
    // path.
    EXPECT_EQ(preset.doh_address.ends_with("/dns-query"), preset.id != "nextdns");
  }
}

// The id matters only for nextdns. Blanks round it are trimmed, then it goes in front of the TLS
// name ("ab12cd." and the name) or behind the DoH address ("/ab12cd"). A blank id leaves both as
// they are, with no stray dot or slash. quad9 ignores the id.
TEST(Preset, ChoiceByTransport) {
  const Preset& quad9 = *Preset::by_id("quad9");
  const Preset& nextdns = *Preset::by_id("nextdns");
  const std::string next_tls(nextdns.tls_name);
  const std::string next_doh(nextdns.doh_address);

  const DnsChoice plain = quad9.choice(DnsTransport::Plain, "ignored", true, "Quad9");
  EXPECT_EQ(plain.kind,
            DnsKind(DnsKind::Plain{{SocketAddr{"9.9.9.9", 53}, SocketAddr{"149.112.112.112", 53},
                                    SocketAddr{"2620:fe::fe", 53}, SocketAddr{"2620:fe::9", 53}}}));
  EXPECT_EQ(plain.label, "Quad9");
  EXPECT_TRUE(plain.fallback);

  struct Case {
    const Preset* preset;
    DnsTransport transport;
    std::string id;
    std::string name_or_address;  // the TLS name or the DoH address
  };
  const std::vector<Case> cases = {
      {&nextdns, DnsTransport::Tls, "  ab12cd\t", "ab12cd." + next_tls},
      {&nextdns, DnsTransport::Tls, "", next_tls},
      {&nextdns, DnsTransport::Tls, "   ", next_tls},
      {&nextdns, DnsTransport::Https, "ab12cd", next_doh + "/ab12cd"},
      {&nextdns, DnsTransport::Https, " ", next_doh},
      {&quad9, DnsTransport::Https, "ab12cd", std::string(quad9.doh_address)},
      {&quad9, DnsTransport::Tls, "ab12cd", std::string(quad9.tls_name)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preset->id) + " '" + c.id + "'");
    const DnsChoice choice = c.preset->choice(c.transport, c.id, false, "label");
    EXPECT_FALSE(choice.fallback);
    if (const auto* tls = choice.kind.get_if<DnsKind::Tls>()) {
      EXPECT_EQ(tls->name, c.name_or_address);
      // Without this check an empty list would pass, because the loop below would compare no
      // ports.
      ASSERT_EQ(tls->servers.size(), 4u);
      for (const auto& server : tls->servers)
        EXPECT_EQ(server.port, 853);
    } else if (const auto* https = choice.kind.get_if<DnsKind::Https>()) {
      EXPECT_EQ(https->address, c.name_or_address);
      ASSERT_EQ(https->addresses.size(), 4u);
      EXPECT_EQ(https->addresses[0], *net::IpAddr::parse(c.preset->addresses[0]));
    } else {
      ADD_FAILURE() << "unexpected kind";
    }
  }
}

// An entry without a port gets the default, and one with a port keeps its own. The colons in a
// bare "::1" belong to the address, so an IPv6 address takes a port only after brackets. Empty
// entries are skipped, so text made of separators gives an empty list and no error.
TEST(ParseServers, ReadsListsOfAddresses) {
  struct Case {
    std::string text;
    std::uint16_t default_port;
    std::vector<SocketAddr> servers;
  };
  const std::vector<Case> cases = {
      {"9.9.9.9, 149.112.112.112", 53, {{"9.9.9.9", 53}, {"149.112.112.112", 53}}},
      {"::1", 53, {{"::1", 53}}},
      {"1.1.1.1:5353", 53, {{"1.1.1.1", 5353}}},
      {"[2620:fe::fe]", 853, {{"2620:fe::fe", 853}}},
      {"[2620:fe::fe]:8853\n8.8.8.8;\t8.8.4.4",
       53,
       {{"2620:fe::fe", 8853}, {"8.8.8.8", 53}, {"8.8.4.4", 53}}},
      {"", 53, {}},
      {" ,; \t,\n", 53, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_servers(c.text, c.default_port);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, c.servers);
  }
}

// The error is the offending entry itself, without the separators round it. Good entries before it
// are not returned, and later ones are not reported: "also-bad" never shows up. 99999 fails
// because a port ends at 65535.
TEST(ParseServers, StopsAtTheFirstEntryThatIsNoAddress) {
  struct Case {
    std::string text;
    std::string bad;
  };
  const std::vector<Case> cases = {
      {"1.1.1.1:5353;nope", "nope"},
      {"1.1.1.1:99999", "1.1.1.1:99999"},
      {"dns.google, also-bad", "dns.google"},
      {"2620:fe::fe:853x", "2620:fe::fe:853x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_servers(c.text, 53);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.bad);
  }
}

}  // namespace
}  // namespace jvr_engine::dns
