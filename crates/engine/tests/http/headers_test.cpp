/*
 * Checks that header names match in any letter case while entries keep their order and spelling,
 * and that repeats stay separate until they are set or removed.
 */
#include "jvr_engine/http/headers.hpp"

#include <gtest/gtest.h>

namespace {

using jvr_engine::http::Header;
using jvr_engine::http::Headers;

TEST(Headers, LooksUpNamesWithoutLetterCase) {
  Headers h{{"Set-Cookie", "a=1"}, {"Content-Type", "text/html"}, {"set-cookie", "b=2"}};
  EXPECT_EQ(h.get("CONTENT-type"), "text/html");
  EXPECT_EQ(h.get("set-COOKIE"), "a=1");
  EXPECT_EQ(h.get_all("Set-Cookie"), (std::vector<std::string_view>{"a=1", "b=2"}));
  EXPECT_FALSE(h.get("Content-Length"));
  // A name must match whole, not by its beginning.
  EXPECT_FALSE(h.get("Content-Typ"));
}

TEST(Headers, SetKeepsThePlaceAndDropsRepeats) {
  Headers h{{"Accept", "*/*"}, {"Cookie", "a=1"}, {"Referer", "r"}, {"COOKIE", "b=2"}};
  // The first match keeps its place and spelling with the new value; the later COOKIE goes.
  h.set("cookie", "c=3");
  EXPECT_EQ(h, (Headers{{"Accept", "*/*"}, {"Cookie", "c=3"}, {"Referer", "r"}}));
  h.set("Range", "bytes=0-");
  EXPECT_EQ(h.entries.back(), (Header{"Range", "bytes=0-"}));
  h.append("accept", "text/html");
  EXPECT_EQ(h.get_all("Accept"), (std::vector<std::string_view>{"*/*", "text/html"}));
  EXPECT_EQ(h.remove("ACCEPT"), 2u);
  EXPECT_EQ(h, (Headers{{"Cookie", "c=3"}, {"Referer", "r"}, {"Range", "bytes=0-"}}));
  // Removing an absent name is no error.
  EXPECT_EQ(h.remove("Accept"), 0u);
}

}  // namespace
