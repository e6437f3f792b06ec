/*
 * Checks the address rules of the remote control: which addresses to listen on, in what order to
 * offer them, and which Host headers to accept. The tests are tables of inputs and expected
 * results, run over adapters built by hand, so the network of the machine does not matter. Tests
 * that depend on the computer's name set COMPUTERNAME through a guard that restores it when its
 * scope ends. That variable belongs to the whole process, so these tests must not run beside each
 * other in threads.
 */
#include "jvr_remote/addrs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using jvr_engine::net::Adapter;
using jvr_engine::net::IpAddr;
using jvr_engine::net::Ipv4Addr;
using jvr_engine::net::Ipv6Addr;
namespace addrs = jvr_remote::addrs;

// Sorts each address into the IPv4 or the IPv6 list by trying IPv4 first. What is not IPv4 has to
// be a valid IPv6 literal, because the second parse is dereferenced without a check.
Adapter adapter(std::string name, std::vector<std::string> addresses) {
  Adapter a;
  a.name = std::move(name);
  for (const auto& text : addresses) {
    if (auto v4 = Ipv4Addr::parse(text))
      a.ipv4.push_back(*v4);
    else
      a.ipv6.push_back(*Ipv6Addr::parse(text));
  }
  return a;
}

std::vector<std::string> texts(const std::vector<IpAddr>& ips) {
  std::vector<std::string> out;
  for (const auto& ip : ips)
    out.push_back(ip.to_string());
  return out;
}

// Sets a variable for one test and puts the old value back.
class Env {
 public:
  // A null `value` unsets the variable. The old value is copied before the change, since setenv
  // may invalidate what getenv returned. `name` is kept as a pointer only, so it must outlive the
  // object; the tests pass literals.
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Env() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Chosen, TakesPrivateAddressesAnAddressOrAnAdaptersAddresses) {
  const std::vector<Adapter> two{
      adapter("wlan0", {"192.168.1.7", "2001:db8::5"}),
      adapter("eth0", {"10.0.0.5", "192.168.1.7", "8.8.8.8", "fd00::7"})};
  // Holds one private and two public addresses. An empty setting picks just the private one, while
  // naming the adapter, in whatever case, takes all three.
  const std::vector<Adapter> named{adapter("eth0", {"192.168.1.7", "203.0.113.4", "2001:db8::5"})};
  const std::vector<Adapter> public_only{adapter("eth0", {"8.8.8.8", "2001:db8::1"})};
  struct Case {
    const char* listen;
    const std::vector<Adapter>* adapters;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", &two, {"10.0.0.5", "192.168.1.7", "fd00::7"}},
      {"  ", &public_only, {}},
      {"", &named, {"192.168.1.7"}},
      {" [::1] ", &public_only, {"::1"}},
      {"127.5.5.5", &public_only, {"127.5.5.5"}},
      {"0.0.0.0", &two, {}},
      {"::", &two, {}},
      {"fe80::1", &two, {}},
      {"192.168.1.99", &two, {}},
      {"192.168.1.7", &two, {"192.168.1.7"}},
      {"8.8.8.8", &two, {"8.8.8.8"}},
      {"ETH0", &named, {"192.168.1.7", "203.0.113.4", "2001:db8::5"}},
      {"eth1", &named, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("listen '") + c.listen + "'");
    EXPECT_EQ(texts(addrs::chosen(c.listen, *c.adapters)), c.expected);
  }
}

TEST(Rank, OrdersTheCommonHomeNetworksFirstAndLoopbackLast) {
  const std::pair<const char*, int> cases[] = {
      {"192.0.2.1", 0},  {"192.168.1.7", 0}, {"10.1.2.3", 1}, {"172.20.0.1", 2},
      {"172.32.0.1", 3}, {"100.64.0.1", 3},  {"fd00::1", 4},  {"2001:db8::1", 4},
      {"127.0.0.1", 5},  {"::1", 5},
  };
  for (const auto& [text, rank] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(addrs::rank(*IpAddr::parse(text)), rank);
  }
  EXPECT_FALSE(addrs::is_local_network(*IpAddr::parse("172.32.0.1")));
  EXPECT_TRUE(addrs::is_local_network(*IpAddr::parse("172.31.255.255")));
  EXPECT_FALSE(addrs::is_local_network(*IpAddr::parse("127.0.0.1")));
}

TEST(HostOf, DropsThePortAndKeepsBrackets) {
  // What follows the last colon goes only if it is empty or all digits, so "pc.local:web" stays
  // whole and a bare "fd00::5" loses its final 5. With brackets, the text after the closing one is
  // dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"pc.local:8463", "pc.local"}, {" [fd00::5]:8463 ", "[fd00::5]"}, {"[fd00::5", "[fd00::5"},
      {"pc.local:", "pc.local"},     {"pc.local:web", "pc.local:web"},  {"fd00::5", "fd00:"},
      {"localhost", "localhost"},    {"[fd00::1]junk", "[fd00::1]"},
  };
  for (const auto& [value, host] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(addrs::host_of(value), host);
  }
}

TEST(HostAllowed, TakesLiteralsLocalhostTheExtraNamesAndTheHostNameWithALocalSuffix) {
  // The mixed case shows that the computer's own name is compared without regard to case, just
  // like the extra names.
  Env name("COMPUTERNAME", "Desk");
  const std::vector<std::string> none;
  const std::vector<std::string> nas{"nas.example"};
  struct Case {
    const char* host;
    const std::vector<std::string>* extra;
    bool allowed;
  };
  // The local suffixes count only behind the computer's own name: "desk.localdomain" passes,
  // "other.local" does not. Address literals pass even when public, and "localhost.evil" shows
  // that a matching beginning is not enough.
  const Case cases[] = {
      {"LOCALHOST.", &none, true},
      {"8.8.8.8", &none, true},
      {"[fd00::1]", &none, true},
      {"desk", &none, true},
      {"DESK.LAN", &none, true},
      {"desk.home.arpa", &none, true},
      {"desk.localdomain", &none, true},
      {"desk.example", &none, false},
      {"other.local", &none, false},
      {"evil.example", &none, false},
      {"NAS.example", &nas, true},
      {"nas.example", &none, false},
      {"", &nas, false},
      {"localhost.evil", &none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(addrs::host_allowed(c.host, *c.extra), c.allowed);
  }
}

TEST(HostName, ComesFromTheFirstSourceThatReadsAndOnlyWhenItsLengthFits) {
  {
    Env name("COMPUTERNAME", " DESKTOP-AB12\n");
    EXPECT_EQ(addrs::host_name(), "desktop-ab12");
  }
  {
    // An empty name does not fall through to the files.
    Env name("COMPUTERNAME", "");
    EXPECT_EQ(addrs::host_name(), std::nullopt);
  }
  {
    // 63 characters is the longest name accepted. `shorter` is destroyed before `name`, so the 64
    // letters return first and then the value from before the test.
    Env name("COMPUTERNAME", std::string(64, 'a').c_str());
    EXPECT_EQ(addrs::host_name(), std::nullopt);
    Env shorter("COMPUTERNAME", std::string(63, 'a').c_str());
    EXPECT_EQ(addrs::host_name(), std::string(63, 'a'));
  }
}

}  // namespace
