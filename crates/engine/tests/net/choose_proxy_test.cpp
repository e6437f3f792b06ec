// The proxy choice every client builder makes, from each kind of setting, through an open and a
// bound route.
#include "jvr_engine/net/choose_proxy.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using jvr_engine::net::Binding;
using jvr_engine::net::choose_proxy;
using jvr_engine::net::Ipv4Addr;
using jvr_engine::net::NetError;
using jvr_engine::net::ProxyChoice;
using jvr_engine::net::ProxyFrom;
using jvr_engine::net::Route;
using jvr_engine::net::UnusableProxy;
using jvr_engine::url::Url;

// The binding has an IPv4 address only, so a proxy at an IPv6 address cannot be reached through
// it. The Refused rows rest on that.
Route ethernet() {
  return Route::Bound{std::make_shared<const Binding>(
      Binding{"Ethernet", "Ethernet", 7, Ipv4Addr::parse("192.0.2.10"), std::nullopt})};
}

// Refused stands for a NetError, which comes from the route, and Unusable for an UnusableProxy,
// which comes from the proxy address.
enum class Want { Choice, Refused, Unusable };

struct Case {
  const char* name;
  ProxyFrom from;
  const char* address;
  bool bound;
  // What the system lookup answers in this case; empty means that the system has no proxy.
  std::optional<std::string> system;
  Want want = Want::Choice;
  // Read only when want is Choice, so the failing rows leave it out.
  ProxyChoice choice = {};
};

// The fields not set here, such as http and https, keep their defaults and are compared too.
ProxyChoice with(std::optional<std::string> via, bool proxied, bool local = false,
                 bool unbound = false) {
  ProxyChoice c;
  c.via = std::move(via);
  c.proxied = proxied;
  c.local = local;
  c.unbound = unbound;
  return c;
}

// via stays empty, because the lookup is left to the client; proxied records whether the system
// named a proxy just now.
ProxyChoice asking(bool proxied) {
  ProxyChoice c;
  c.ask_system = true;
  c.proxied = proxied;
  return c;
}

// An HTTPS address with a proxy for plain HTTP only: via is still filled in, but https is off. The
// request at hand does not use the proxy, so proxied, local and unbound stay false even though the
// proxy is on loopback.
ProxyChoice fixed_http_only() {
  ProxyChoice c = with("http://127.0.0.1:3128", false);
  c.https = false;
  return c;
}

const std::string kLocal = "http://127.0.0.1:3128";
const std::string kLan = "http://10.0.0.1:8080";

TEST(ChooseProxy, EachSettingGivesItsChoice) {
  // With any adapter, a system proxy gives ask_system; a bound route puts its address in via
  // instead. unbound goes with a first hop on this computer, be it the target or the proxy, while
  // local speaks of the proxy alone. In a list, an entry of an unknown kind is skipped, an empty
  // entry means DIRECT and ends the search, and a list with nothing usable falls back to the
  // system.
  const Case cases[] = {
      {"direct", {ProxyFrom::Direct{}}, "http://example.com/a", false, kLan, Want::Choice, {}},
      {"direct to this computer",
       {ProxyFrom::Direct{}},
       "http://127.0.0.1/a",
       true,
       {},
       Want::Choice,
       with(std::nullopt, false, false, true)},
      {"system, any adapter",
       {ProxyFrom::System{}},
       "http://example.com/a",
       false,
       kLan,
       Want::Choice,
       asking(true)},
      {"system without a proxy",
       {ProxyFrom::System{}},
       "http://example.com/a",
       false,
       {},
       Want::Choice,
       asking(false)},
      {"system through a bound route",
       {ProxyFrom::System{}},
       "http://example.com/a",
       true,
       kLan,
       Want::Choice,
       with(kLan, true)},
      {"system proxy on this computer",
       {ProxyFrom::System{}},
       "http://example.com/a",
       true,
       kLocal,
       Want::Choice,
       with(kLocal, true, true, true)},
      {"system proxy the route cannot reach",
       {ProxyFrom::System{}},
       "http://example.com/a",
       true,
       "http://[2001:db8::1]:3128",
       Want::Refused},
      {"system proxy of a kind no client speaks",
       {ProxyFrom::System{}},
       "http://example.com/a",
       true,
       "ftp://10.0.0.1/",
       Want::Unusable},
      {"fixed, for both schemes",
       {ProxyFrom::Fixed{kLocal, true, true}},
       "https://example.com/a",
       true,
       {},
       Want::Choice,
       with(kLocal, true, true, true)},
      {"fixed for plain HTTP, an HTTPS address",
       {ProxyFrom::Fixed{kLocal, true, false}},
       "https://example.com/a",
       true,
       {},
       Want::Choice,
       fixed_http_only()},
      {"fixed for no scheme",
       {ProxyFrom::Fixed{kLan, false, false}},
       "http://example.com/a",
       true,
       {},
       Want::Choice,
       {}},
      {"fixed, not a proxy address",
       {ProxyFrom::Fixed{"nonsense", true, true}},
       "http://example.com/a",
       false,
       {},
       Want::Unusable},
      {"listed: the first usable entry",
       {ProxyFrom::Listed{{"socks9://x:1", kLan, kLocal}}},
       "http://example.com/a",
       true,
       {},
       Want::Choice,
       with(kLan, true)},
      {"listed: DIRECT first",
       {ProxyFrom::Listed{{std::nullopt, kLan}}},
       "http://example.com/a",
       true,
       kLocal,
       Want::Choice,
       {}},
      {"listed: nothing usable falls back to the system",
       {ProxyFrom::Listed{{"socks9://x:1"}}},
       "http://example.com/a",
       true,
       kLan,
       Want::Choice,
       with(kLan, true)},
      {"listed: an entry the route refuses",
       {ProxyFrom::Listed{{"http://[2001:db8::1]:80"}}},
       "http://example.com/a",
       true,
       {},
       Want::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto address = Url::parse(c.address);
    ASSERT_TRUE(address);
    const Route route = c.bound ? ethernet() : Route(Route::Any{});
    auto got = choose_proxy(c.from, *address, route, [&] { return c.system; });
    switch (c.want) {
      case Want::Choice:
        // ASSERT leaves the test on failure, so got is not dereferenced when it holds an error.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->via, c.choice.via);
        EXPECT_EQ(got->http, c.choice.http);
        EXPECT_EQ(got->https, c.choice.https);
        EXPECT_EQ(got->ask_system, c.choice.ask_system);
        EXPECT_EQ(got->proxied, c.choice.proxied);
        EXPECT_EQ(got->local, c.choice.local);
        EXPECT_EQ(got->unbound, c.choice.unbound);
        break;
      case Want::Refused:
        ASSERT_FALSE(got);
        EXPECT_TRUE(std::holds_alternative<NetError>(got.error()));
        break;
      case Want::Unusable:
        ASSERT_FALSE(got);
        ASSERT_TRUE(std::holds_alternative<UnusableProxy>(got.error()));
        // The text is the same for "nonsense" and for the ftp address; it does not quote the
        // address it rejects.
        EXPECT_EQ(std::get<UnusableProxy>(got.error()).text(), "the proxy address is not usable");
        break;
    }
  }
}

TEST(ChooseProxy, TheSystemIsAskedOnlyWhenTheChoiceNeedsItAndOnce) {
  auto address = *Url::parse("http://example.com/a");
  // A list with a usable entry never needs the system, while an empty list falls back to it and
  // asks once, as the System setting does.
  const struct {
    ProxyFrom from;
    int asks;
  } cases[] = {
      {{ProxyFrom::Direct{}}, 0},       {{ProxyFrom::Fixed{kLan, true, true}}, 0},
      {{ProxyFrom::Listed{{kLan}}}, 0}, {{ProxyFrom::System{}}, 1},
      {{ProxyFrom::Listed{{}}}, 1},
  };
  for (const auto& c : cases) {
    int asked = 0;
    auto system = [&]() -> std::optional<std::string> {
      ++asked;
      return kLan;
    };
    // The route changes how the system's answer is used, not how often it is asked for. The count
    // starts again for each route, so a second lookup within one call would show as 2.
    for (const Route& route : {Route(Route::Any{}), ethernet()}) {
      asked = 0;
      ASSERT_TRUE(choose_proxy(c.from, address, route, system));
      EXPECT_EQ(asked, c.asks);
    }
  }
}

}  // namespace
