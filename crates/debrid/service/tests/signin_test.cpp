// The browser sign-in's pieces that need no service: dates and the pages a code may name.

#include <gtest/gtest.h>

#include "jvr_debrid/signin.hpp"

namespace jvr_debrid {
namespace {

TEST(UnixOf, ReadsRfc3339AsWholeSeconds) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  // The offset is subtracted to reach UTC: midnight at +02:00 is 22:00 the day before, so
  // 1893456000 - 7200 = 1893448800. Fractions are cut, not rounded, and a lowercase t and z are
  // accepted. A text without a time or without an offset gives nothing, as its instant would be
  // ambiguous.
  const Case cases[] = {
      {"2030-01-01T00:00:00Z", 1893456000},      {"2030-01-01T01:00:00+01:00", 1893456000},
      {"2030-01-01T00:00:00+02:00", 1893448800}, {"2030-01-01T00:00:00.999Z", 1893456000},
      {"2030-01-01t00:00:00z", 1893456000},      {"2030-01-01", std::nullopt},
      {"2030-01-01T00:00:00", std::nullopt},     {"soon", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(torbox::unix_of(c.text), c.seconds) << c.text;
  }
}

TEST(OwnPage, OnlyAnHttpsPageOnTheServicesOwnDomain) {
  Services services;
  services.pages = {"real-debrid.com", "alldebrid.com", "premiumize.me", "torbox.app",
                    "mega-debrid.eu"};
  struct Case {
    const char* address;
    bool own;
  };
  // The host may be the domain itself or a subdomain of it. Spelling out port 443 is fine because
  // it is the https default; another port, a user name or plain http is refused.
  const Case cases[] = {
      {"https://real-debrid.com/device", true},
      {"https://www.Real-Debrid.com/any/path?q=1", true},
      {"https://real-debrid.com:443/device", true},
      {"https://fakereal-debrid.com/device", false},
      {"http://real-debrid.com/device", false},
      {"https://u:p@real-debrid.com/device", false},
      {"https://u@real-debrid.com/device", false},
      {"https://real-debrid.com:8443/device", false},
      {"https://real-debrid.com.evil.test/device", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signin::own_page(services, ServiceKind::RealDebrid, c.address).has_value(), c.own)
        << c.address;
  }
  // A refused page is reported as if the service were down.
  EXPECT_EQ(signin::own_page(services, ServiceKind::TorBox, "https://x.test/").error().debug(),
            "Service(ServiceDown)");
}

}  // namespace
}  // namespace jvr_debrid
