/*
 * Pins the defaults of Options and the rules of the values it computes from its fields. The
 * accessors connections(), site_agent() and cap() work from the current fields at each call, so a
 * test can change a field and ask the same object again. Callers should use them in place of the
 * raw fields, which may hold values out of range.
 */
#include "jvr_engine/download/options.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

TEST(Options, DefaultsAreThoseOfAPlainRun) {
  const Options o;
  EXPECT_TRUE(o.auto_agent);
  EXPECT_FALSE(o.retry_agent);
  EXPECT_FALSE(o.browser_url);
  EXPECT_TRUE(o.pins.empty());
  EXPECT_TRUE(o.dns.is_system());
  EXPECT_TRUE(o.route.is_any());
  EXPECT_FALSE(o.unlocker);
  EXPECT_EQ(o.proxy, Proxy(Proxy::None{}));
  EXPECT_FALSE(o.limiter);
  EXPECT_FALSE(o.checksum);
  EXPECT_FALSE(o.host_limits);
  EXPECT_TRUE(o.roots.empty());
  EXPECT_FALSE(o.post);
  EXPECT_FALSE(o.mark_hook);
  EXPECT_FALSE(o.slow_disk);
  // Holds only while both functions give an equal handle on every call, so that runs with default
  // options share one clock and one file layer.
  EXPECT_EQ(o.clock, rt::steady_clock());
  EXPECT_EQ(o.files, disk::real_files());
  EXPECT_FALSE(o.speed_limit);
  EXPECT_FALSE(o.expected_size);
  EXPECT_FALSE(o.byte_cap);
  EXPECT_EQ(o.connect_timeout, 30s);
  EXPECT_EQ(o.read_timeout, 30s);
  EXPECT_EQ(o.retry_base, 1s);
  EXPECT_EQ(o.save_every, 2s);
  EXPECT_EQ(o.min_piece, 12'288u);
  EXPECT_EQ(o.overlap, 64u);
  EXPECT_EQ(o.connections(), 8u);
  EXPECT_EQ(o.retries, 5u);
  EXPECT_TRUE(o.replace_slow);
  EXPECT_FALSE(o.ignore_modified);
  EXPECT_FALSE(o.keep_server_time);
  EXPECT_TRUE(o.ftp_epsv);
  EXPECT_TRUE(o.ftp_passive);
  EXPECT_FALSE(o.cap());
}

TEST(Options, ConnectionsStayBetweenOneAnd128) {
  struct Case {
    std::uint32_t wanted;
    std::uint32_t used;
  };
  // Both ends are tested on either side: 0 rises to 1, 128 stays, and 129 falls to 128.
  const std::vector<Case> cases = {
      {0, 1},
      {1, 1},
      {16, 16},
      {128, 128},
      {129, 128},
      {500, 128},
      {std::numeric_limits<std::uint32_t>::max(), 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    Options o;
    o.connection_count = c.wanted;
    EXPECT_EQ(o.connections(), c.used);
  }
}

TEST(Options, SiteAgentHoldsForTheLegacyAgentEvenWithoutAutoAgent) {
  Options o;
  o.user_agent = "SkerryDownloadManager/1.0.10";
  EXPECT_TRUE(o.site_agent());
  // With the automatic choice off, only the exact legacy agent still counts.
  o.auto_agent = false;
  EXPECT_FALSE(o.site_agent());
  o.user_agent = std::string(kLegacyAgent);
  EXPECT_TRUE(o.site_agent());
}

TEST(Options, CapAppliesOnlyAboveZeroAndWithoutPost) {
  Options o;
  o.byte_cap = 0;
  EXPECT_FALSE(o.cap());
  o.byte_cap = 1'048'576;
  EXPECT_EQ(o.cap(), 1'048'576u);
  // The byte_cap field keeps its 1,048,576; a post body makes cap() ignore it.
  o.post = std::vector<std::uint8_t>{'a', '=', '1'};
  EXPECT_FALSE(o.cap());
}

}  // namespace
}  // namespace jvr_engine::download
