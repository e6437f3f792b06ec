/*
 * Pins down the JSON line that carries a command between programs: its exact text when written,
 * what a reader accepts, and the words it refuses with. Commands are filled in, wrapped in an
 * envelope with a token and written, then compared as text or read back and compared as values.
 * The reading tests are tables of lines, each parsed on its own. A last table checks which members
 * make a command wait for an answer, which is decided from the command alone without any JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jvr_ipc/command.hpp"

namespace {

using jvr_ipc::BrowserCookie;
using jvr_ipc::Command;
using jvr_ipc::Envelope;
using jvr_ipc::read_envelope;
using jvr_ipc::write_envelope;

// The adjacent literals join into one line without spaces. Members such as page_url, origin,
// cookie_jar, links_part and include_site are missing from it because they are written only when
// set, while an unset url or size still appears as null.
constexpr const char* kDefaultLine =
    R"({"token":"t","url":null,"dir":null,"name":null,"later":false,"silent":false,)"
    R"("start_queue":false,"referer":null,"cookies":null,"user_agent":null,"final_url":null,)"
    R"("size":null,"mime":null,"post":null,"post_type":null,"private":false,"proxy":null,)"
    R"("proxy_pac":null,"proxy_login":false,"query":null,"api":null,"action":null,"ids":[],)"
    R"("category":null,"queue":null,"pair":false,"exit":false,"startup":false,"show":null,)"
    R"("video_page":null,"video_title":null,"video_lookup":null,"video_poll":null,)"
    R"("video_pick":null,"panel_hide_site":null,"panel_show_site":null,"video_direct":false,)"
    R"("show_download":null,"links":[],"exclude_site":null})";

TEST(CommandWrite, DefaultCommandHasTheFixedKeysInOrder) {
  auto line = write_envelope(Envelope{"t", Command{}});
  ASSERT_TRUE(line);
  // Comparing the whole text fixes the spelling, the order and the defaults of the keys at once,
  // so a new key that is always written has to be added to the constant as well.
  EXPECT_EQ(*line, kDefaultLine);
}

TEST(CommandWrite, OptionalKeysAndSubRecords) {
  Command c;
  c.page_url = "https://page.test/";
  c.origin = "https://page.test";
  c.include_site = "x.test";
  // The largest 64-bit value. A double cannot hold it exactly, so it would come out changed if
  // numbers passed through floating point on the way.
  c.size = 18446744073709551615ull;
  c.api = true;
  c.ids = {1, 2};
  c.links = {"a", "b"};
  // The two cookies differ in their flags and expiry. JSON has no infinity, so the second expiry
  // has to become null.
  c.cookie_jar = {BrowserCookie{"n", "v", ".x.test", true, "/", true, 1.5},
                  BrowserCookie{"m", "w", "x.test", false, "/", false,
                                std::numeric_limits<double>::infinity()}};
  c.links_part = jvr_ipc::LinksPart{"b1", 2, 3};
  c.video_lookup = jvr_ipc::VideoLookup{"https://v.test/w", std::nullopt, "s"};
  c.video_pick = jvr_ipc::VideoPick{"tok", 4, std::nullopt};
  // The quotes need escaping in JSON, while the umlaut stays as plain UTF-8.
  c.url = "https://x.test/ä \"q\"";
  c.torrent_file = std::vector<std::uint8_t>{1, 2, 3};
  c.from_remote = true;
  auto line = write_envelope(Envelope{"t", c});
  ASSERT_TRUE(line);
  const std::string& s = *line;
  // Searching for pieces keeps each check small. A piece that spans several keys, such as referer,
  // page_url and origin, also proves that they stand next to each other in that order.
  auto has = [&s](const char* piece) { return s.find(piece) != std::string::npos; };
  EXPECT_TRUE(has(R"("url":"https://x.test/ä \"q\"")"));
  EXPECT_TRUE(
      has(R"("referer":null,"page_url":"https://page.test/","origin":"https://page.test")"));
  EXPECT_TRUE(
      has(R"("cookie_jar":[{"name":"n","value":"v","domain":".x.test","host_only":true,"path":"/",)"
          R"("secure":true,"expires":1.5},{"name":"m","value":"w","domain":"x.test",)"
          R"("host_only":false,"path":"/","secure":false,"expires":null}])"));
  EXPECT_TRUE(has(R"("size":18446744073709551615)"));
  EXPECT_TRUE(has(R"("api":true)"));
  EXPECT_TRUE(has(R"("ids":[1,2])"));
  EXPECT_TRUE(has(R"("video_lookup":{"address":"https://v.test/w","title":null,"store_id":"s"})"));
  EXPECT_TRUE(has(R"("video_pick":{"token":"tok","choice":4,"store_id":null})"));
  EXPECT_TRUE(has(R"("links":["a","b"],"links_part":{"batch":"b1","index":2,"count":3})"));
  EXPECT_TRUE(s.ends_with(R"("exclude_site":null,"include_site":"x.test"})"));
  EXPECT_FALSE(has("torrent_file"));
  EXPECT_FALSE(has("from_remote"));

  // Read back, everything but the members that never travel comes back; the infinite expiry
  // is written as null.
  auto back = read_envelope(s);
  ASSERT_TRUE(back) << back.error();
  // Starts from the command that was written and takes away just what the line cannot carry, so a
  // loss in another member shows up in the comparison.
  Command want = c;
  want.torrent_file.reset();
  want.from_remote = false;
  want.cookie_jar[1].expires.reset();
  EXPECT_EQ(back->command, want);
  EXPECT_EQ(back->token, "t");
}

TEST(CommandWrite, NonUtf8TextFails) {
  Command c;
  // The byte 0xff occurs nowhere in valid UTF-8. Writing must report a failure here instead of
  // producing a line that the other side cannot read.
  c.url = "\xff";
  EXPECT_FALSE(write_envelope(Envelope{"t", c}));
}

TEST(CommandRead, AcceptedLines) {
  struct Case {
    const char* name;
    const char* line;
    Command want;
  };
  // Builds the expected command from the defaults, so a row names only the members its line should
  // change.
  auto with = [](auto set) {
    Command c;
    set(c);
    return c;
  };
  // Keys match by exact case, so "Url" counts as unknown, and unknown keys may repeat where known
  // ones may not. A record given as an array fills its members in order and leaves the rest at
  // their defaults: ["b",1] gives batch "b", index 1 and count 0.
  Case cases[] = {
      {"token and url", R"({"token":"t","url":"https://x.test/f"})",
       with([](Command& c) { c.url = "https://x.test/f"; })},
      {"unknown keys ignored whatever they hold, even twice",
       R"({"token":"t","nope":{"a":[1,2]},"nope":3,"Url":"x"})", Command{}},
      {"null text is empty", R"({"token":"t","url":null,"video_lookup":null,"size":null})",
       Command{}},
      {"members that never travel stay at their defaults",
       R"({"token":"t","from_remote":true,"torrent_file":[1,2]})", Command{}},
      {"browser cookie names",
       R"({"token":"t","cookie_jar":[{"name":"a","hostOnly":true,)"
       R"("expirationDate":1700000000.25,"extra":1}]})",
       with([](Command& c) {
         c.cookie_jar = {BrowserCookie{"a", "", "", true, "", false, 1700000000.25}};
       })},
      {"sub-records by position", R"({"token":"t","links_part":["b",1],"video_pick":["k",9]})",
       with([](Command& c) {
         c.links_part = jvr_ipc::LinksPart{"b", 1, 0};
         c.video_pick = jvr_ipc::VideoPick{"k", 9, std::nullopt};
       })},
      {"white space around the object", " \t{\"token\":\"t\",\"api\":false}\r\n",
       with([](Command& c) { c.api = false; })},
      {"largest size", R"({"token":"t","size":18446744073709551615})",
       with([](Command& c) { c.size = 18446744073709551615ull; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = read_envelope(c.line);
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ(e->token, "t");
    EXPECT_EQ(e->command, c.want);
  }
}

TEST(CommandRead, RefusedLines) {
  // Several rows sit one step outside a range: 18446744073709551616 is 2 to the power 64, and
  // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit index can hold. Null stands
  // for an unset text but is refused for lists and flags. hostOnly and host_only name the same
  // member, so giving both is a duplicate.
  const char* lines[] = {
      R"({"url":"x"})",                        // no token
      R"({"token":1})",                        // token not text
      R"({"token":"t","token":"t"})",          // token twice
      R"({"token":"t","url":"a","url":"b"})",  // command key twice
      R"({"token":"t","cookie_jar":null})",    // list given as null
      R"({"token":"t","ids":null})",
      R"({"token":"t","ids":[-1]})",
      R"({"token":"t","ids":[1.5]})",
      R"({"token":"t","size":-5})",
      R"({"token":"t","size":2.5})",
      R"({"token":"t","size":18446744073709551616})",
      R"({"token":"t","later":null})",  // flags are never null
      R"({"token":"t","url":5})",
      R"({"token":"t","links":[1]})",
      R"({"token":"t","links_part":{"index":4294967296}})",
      R"({"token":"t","links_part":["b",1,2,3]})",  // surplus element
      R"({"token":"t","video_pick":{"choice":-1}})",
      R"({"token":"t","cookie_jar":[{"host_only":true,"hostOnly":false}]})",
      R"({"token":"t","video_lookup":{"address":"a","address":"b"}})",
      R"(["token","t"])",
      R"({"token":"t"} x)",
      "",
  };
  // The trace prints the line itself, since these rows have no names.
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(read_envelope(line));
  }
}

// Peers show these texts: the fault names the member and each record around it.
TEST(CommandRead, RefusalsNameTheFieldAndTheRecordsAroundIt) {
  // The innermost member comes first and the record around it follows, as in `index` and then
  // `links_part`. The browser's spellings are reported under the member's own name, so a bad
  // expirationDate is told as `expires`.
  struct Case {
    const char* line;
    const char* error;
  } const cases[] = {
      {R"({"url":"x"})", "missing field `token`"},
      {R"({"token":1})", "invalid type: integer `1`, expected a string for field `token`"},
      {R"({"token":"t","later":null})", "invalid type: null, expected a boolean for field `later`"},
      {R"({"token":"t","links_part":{"index":4294967296}})",
       "invalid value: integer `4294967296`, expected u32 for field `index` for field "
       "`links_part`"},
      {R"({"token":"t","links_part":["b",1,2,3]})",
       "invalid length 4, expected 3 elements for field `links_part`"},
      {R"({"token":"t","video_pick":"x"})",
       "invalid type: string \"x\", expected a map for field `video_pick`"},
      {R"({"token":"t","cookie_jar":[{"host_only":true,"hostOnly":false}]})",
       "duplicate field `host_only` for field `cookie_jar`"},
      {R"({"token":"t","cookie_jar":[{"expirationDate":"soon"}]})",
       "invalid type: string \"soon\", expected f64 for field `expires` for field `cookie_jar`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto e = read_envelope(c.line);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), c.error);
  }
}

TEST(CommandRead, SubRecordsStandAlone) {
  // All seven members by position, with null as the last one for a cookie without an expiry.
  auto cookie = jvr_ipc::read_json<BrowserCookie>(R"(["n","v","d",true,"/",false,null])");
  ASSERT_TRUE(cookie) << cookie.error();
  EXPECT_EQ(*cookie, (BrowserCookie{"n", "v", "d", true, "/", false, std::nullopt}));
  auto written = jvr_ipc::write_json(*cookie);
  ASSERT_TRUE(written);
  // Writing gives an object with named keys even though the cookie was read from an array.
  EXPECT_EQ(*written,
            R"({"name":"n","value":"v","domain":"d","host_only":true,"path":"/","secure":false,)"
            R"("expires":null})");
  // The check for duplicate keys also holds for a record read without an envelope around it.
  EXPECT_FALSE(jvr_ipc::read_json<jvr_ipc::VideoPick>(R"({"token":"a","token":"b"})"));
}

TEST(CommandWantsReply, FieldsThatWaitForTheController) {
  // For api, false is enough to wait, because it is a question either way. For pair the value
  // decides, and false does not wait. The video records count as soon as they are present, even
  // with default contents.
  struct Case {
    const char* name;
    void (*set)(Command&);
    bool waits;
  } cases[] = {
      {"plain add", [](Command& c) { c.url = "u"; }, false},
      {"query", [](Command& c) { c.query = "list"; }, true},
      {"api off", [](Command& c) { c.api = false; }, true},
      {"action", [](Command& c) { c.action = "pause"; }, true},
      {"pair", [](Command& c) { c.pair = true; }, true},
      {"pair false", [](Command& c) { c.pair = false; }, false},
      {"video poll", [](Command& c) { c.video_poll = "t"; }, true},
      {"video pick", [](Command& c) { c.video_pick = jvr_ipc::VideoPick{}; }, true},
      {"video lookup", [](Command& c) { c.video_lookup = jvr_ipc::VideoLookup{}; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a new command, so a member set by an earlier row cannot make this one
    // wait.
    Command cmd;
    c.set(cmd);
    EXPECT_EQ(cmd.wants_reply(), c.waits);
  }
}

}  // namespace
