#include "jvr_engine/net/system_proxy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_test/temp_dir.hpp"

namespace {

using jvr_engine::net::system_proxy;

TEST(SystemProxy, ReadsTheEnvironmentAsCurlDoes) {
  struct Case {
    const char* name;
    const char* http_proxy;
    const char* http_proxy_upper;
    const char* https_proxy_upper;
    const char* all_proxy;
    const char* no_proxy;
    const char* address;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"plain http", "http://p:1", nullptr, nullptr, nullptr, nullptr, "http://a.com/x",
       "http://p:1"},
      {"upper-case HTTP_PROXY ignored", nullptr, "http://p:1", nullptr, nullptr, nullptr,
       "http://a.com/", std::nullopt},
      {"https from HTTPS_PROXY", "http://p:1", nullptr, "socks5h://s:2", nullptr, nullptr,
       "https://a.com/", "socks5h://s:2"},
      {"all_proxy as fallback", nullptr, nullptr, nullptr, "socks5://s:3", nullptr,
       "https://a.com/", "socks5://s:3"},
      {"no scheme means http", "p:8080", nullptr, nullptr, nullptr, nullptr, "http://a.com/",
       "http://p:8080"},
      {"no_proxy domain and subdomain", "http://p:1", nullptr, nullptr, nullptr, ".a.com",
       "http://dl.a.com/", std::nullopt},
      {"no_proxy is not a suffix of the name", "http://p:1", nullptr, nullptr, nullptr, "a.com",
       "http://nota.com/", "http://p:1"},
      {"no_proxy star", "http://p:1", nullptr, nullptr, nullptr, "*", "http://a.com/",
       std::nullopt},
      {"no_proxy list with a CIDR range", "http://p:1", nullptr, nullptr, nullptr,
       "b.org, 10.0.0.0/8", "http://10.2.3.4:81/", std::nullopt},
      {"no_proxy range missed", "http://p:1", nullptr, nullptr, nullptr, "10.0.0.0/8",
       "http://11.2.3.4/", "http://p:1"},
      {"no_proxy IPv6", "http://p:1", nullptr, nullptr, nullptr, "::1", "http://[::1]:8/",
       std::nullopt},
      {"no_proxy letter case", "http://p:1", nullptr, nullptr, nullptr, "A.COM", "http://a.com/",
       std::nullopt},
      {"unparsable address", "http://p:1", nullptr, nullptr, nullptr, nullptr, "not an address",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::ScopedEnv a("http_proxy", c.http_proxy);
    jvr_test::ScopedEnv b("HTTP_PROXY", c.http_proxy_upper);
    jvr_test::ScopedEnv d("https_proxy", nullptr);
    jvr_test::ScopedEnv e("HTTPS_PROXY", c.https_proxy_upper);
    jvr_test::ScopedEnv f("all_proxy", c.all_proxy);
    jvr_test::ScopedEnv g("ALL_PROXY", nullptr);
    jvr_test::ScopedEnv h("no_proxy", c.no_proxy);
    jvr_test::ScopedEnv i("NO_PROXY", nullptr);
    EXPECT_EQ(system_proxy(c.address), c.want);
  }
}

}  // namespace
