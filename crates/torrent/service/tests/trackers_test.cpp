/*
 * Pins down how tracker and web seed addresses are judged, and how torrents and magnet links are
 * rewritten once refused addresses are taken out. A policy table comes first, then the bencode
 * reader, then the functions that filter, list and extend trackers in whole torrents and links.
 * Torrents are written out by hand as bencoded text, so a changed name needs its length prefix
 * changed too. Results are compared as exact bytes, because a rewrite must leave the info value
 * untouched. No test shares state with another.
 */
#include "jvr_torrent/trackers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace trackers = jvr_torrent::trackers;

namespace {

// Copies by iterator range rather than as a C string, so a NUL inside the text survives.
trackers::Bytes bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}
std::string text_of(const trackers::Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(TrackerPolicy, RefusesThisComputerAndTheLocalNetwork) {
  struct Case {
    std::string_view address;
    bool no_udp;
    bool allowed;
  } const cases[] = {
      {"udp://localhost:8080/announce", false, false},
      {"udp://LocalHost./announce", false, false},
      {"udp://tracker.local/announce", false, false},
      {"udp://a.localhost:80", false, false},
      {"udp://10.1.2.3:80", false, false},
      {"udp://[fe80::1]:80", false, false},
      {"udp://[::ffff:192.168.1.1]:80", false, false},
      {"udp://192.168.1.20:6969", false, false},
      {"http://localhost/announce", false, false},
      {"https://LOCALHOST./announce", false, false},
      {"http://tracker.local/announce", false, false},
      {"https://a.localhost/announce", false, false},
      {"http://10.1.2.3/announce", false, false},
      {"https://[fe80::1]/announce", false, false},
      {"http://[::ffff:192.168.1.1]/announce", false, false},
      {"https://192.168.1.20:6969/announce", false, false},
      // The short and single-number forms of IPv4 reach the same hosts.
      {"http://127.1/announce", false, false},
      {"http://2130706433/announce", false, false},
      {"http://0x7f.0.0.1/announce", false, false},
      {"http://0177.0.0.1/announce", false, false},
      {"udp://127.1:80", false, false},
      {"udp://3232235777:80", false, false},
      {"http://10.1/announce", false, false},
      {"http://1.2.3.256/announce", false, false},
      // Addresses that embed a private IPv4 address, and site-local ones.
      {"http://[2002:c0a8:0101::1]/announce", false, false},
      {"http://[64:ff9b::10.0.0.1]/announce", false, false},
      {"http://[fec0::1]/announce", false, false},
      {"udp://[::1]:80", false, false},
      {"udp://[::]:80", false, false},
      {"udp://[ff02::1]:80", false, false},
      {"udp://[fd00::1]:80", false, false},
      {"udp://0.0.0.0:80", false, false},
      {"udp://255.255.255.255:80", false, false},
      {"udp://172.31.0.1:80", false, false},
      {"udp://169.254.1.1:80", false, false},
      {"udp://100.64.0.1:80", false, false},
      {"udp://224.0.0.1:80", false, false},
      {"udp://localhost.example:80", false, true},
      {"udp://203.0.113.5:80", false, true},
      {"udp://[2001:db8::1]:80", false, true},
      {"http://[2002:cb00:7105::1]/announce", false, true},
      {"http://[64:ff9b::203.0.113.5]/announce", false, true},
      {"udp://0.1.2.3:80", false, true},
      {"udp://240.0.0.1:80", false, true},
      {"udp://172.32.0.1:80", false, true},
      {"  https://tracker.example/announce  ", true, true},
      {"http://8.8.8.8/announce", true, true},
      {"ftp://t/announce", false, false},
      {"wss://t/announce", false, false},
      {"t/announce", false, false},
      {"t:1", false, false},
      {"", false, false},
      {"udp://t:1", true, false},
      {"udp://t:1", false, true},
  };
  for (const auto& c : cases) {
    // All rows share one EXPECT line, so the trace is what tells which address failed.
    SCOPED_TRACE(std::string(c.address) + (c.no_udp ? " without udp" : ""));
    EXPECT_EQ(trackers::allowed(c.address, c.no_udp), c.allowed);
  }
}

TEST(Bencode, NestingIsReadTo65ListsAndNoDeeper) {
  // Builds a dictionary whose one key k holds the nested lists: a depth of 2 gives d1:klleee,
  // where two e close the lists and the last closes the dictionary.
  const auto nested = [](int depth) {
    return "d1:k" + std::string(depth, 'l') + std::string(depth, 'e') + "e";
  };
  // 65 and 66 sit on both sides of the limit, so moving it by one in either direction fails here.
  EXPECT_TRUE(trackers::top_level(nested(65)));
  EXPECT_FALSE(trackers::top_level(nested(66)));
}

// Lengths may carry a plus sign or leading zeros, but not a minus sign, a missing digit or a
// number too big to hold. In d4:spam5:eggse the length 5 swallows the closing e, so the dictionary
// has no end. A second e after the end is refused as well: the dictionary must fill the whole
// text.
TEST(Bencode, ReaderTable) {
  struct Case {
    std::string_view data;
    bool reads;
  } const cases[] = {
      {"d4:spam4:eggse", true},
      {"d+4:spam04:eggse", true},
      {"d4:spami-3ee", true},
      {"de", true},
      {"d", false},
      {"d4:spam4:eggs", false},
      {"d4:spam4:eggsee", false},
      {"d4:spam5:eggse", false},
      {"d-4:spam4:eggse", false},
      {"d+:spam4:eggse", false},
      {"d99999999999999999999:xe", false},
      {"l4:spame", false},
      {"d4:spamxe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(trackers::top_level(c.data).has_value(), c.reads);
  }
  // The key is decoded, but the value keeps its encoded form with the length prefix, which lets a
  // rewrite copy it unchanged. Entries stay in the order of the text: info comes before a,
  // although a sorts first.
  const auto entries = trackers::top_level("d04:info3:abc1:a0:e");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0], (trackers::Entry{"info", "3:abc"}));
  EXPECT_EQ((*entries)[1], (trackers::Entry{"a", "0:"}));

  EXPECT_EQ(trackers::string_at("3:abc"), "abc");
  // The text must be exactly one string; here the length 3 leaves the d over.
  EXPECT_FALSE(trackers::string_at("3:abcd"));
  EXPECT_TRUE(trackers::list_of_lists("ll1:ael1:bee"));
  EXPECT_TRUE(trackers::list_of_lists("llee"));
  // An empty outer list is a valid answer with no tiers, which differs from the missing value
  // given for text of the wrong shape.
  EXPECT_EQ(trackers::list_of_lists("le"), (std::vector<std::vector<std::string_view>>{}));
  // The wrong shapes in turn: a string where a tier belongs, a number beside a tier, and a number
  // inside a tier.
  EXPECT_FALSE(trackers::list_of_lists("l4:abcde"));
  EXPECT_FALSE(trackers::list_of_lists("ll1:aei1ee"));
  EXPECT_FALSE(trackers::list_of_lists("lli1eee"));
  std::string out;
  // Appends to what the buffer already holds, so two calls in a row leave both strings in it.
  trackers::push_string(out, "");
  trackers::push_string(out, "info");
  EXPECT_EQ(out, "0:4:info");
}

TEST(TorrentRewrite, RefusedTrackersLeaveAndInfoStaysByteForByte) {
  // The bare value without its key; the rows write 4:info in front of it. A torrent's v1 id is the
  // hash of exactly these bytes, so any change in them would make it a different torrent.
  const std::string info = "d6:lengthi3e4:name1:fe";
  struct Case {
    const char* label;
    std::string in;
    bool no_udp;
    // Empty when the tracker keys have a shape that can't be read, in which case no torrent is
    // returned at all rather than a partly filtered one.
    std::optional<std::string> out;
  } const cases[] = {
      {"all refused",
       "d8:announce17:udp://127.0.0.1:17:comment1:x13:announce-listll15:http://10.0.0.1ee4:info" +
           info + "e",
       false, "d7:comment1:x4:info" + info + "e"},
      {"a string beside the tiers",
       "d13:announce-listll10:udp://t:80e15:http://10.0.0.1l10:udp://u:80ee4:info" + info + "e",
       false, std::nullopt},
      {"udp refused through a proxy",
       "d8:announce10:udp://t:8013:announce-listll10:udp://t:8012:http://t/annee4:info" + info +
           "e",
       true, "d13:announce-listll12:http://t/annee4:info" + info + "e"},
      {"announce-list that is a string", "d13:announce-listl4:abcde4:info" + info + "e", false,
       std::nullopt},
      {"announce that is a list", "d8:announcel1:ae4:info" + info + "e", false, std::nullopt},
      {"nothing to drop, key written canonically", "d04:info" + info + "e", false,
       "d4:info" + info + "e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto got = trackers::filter_torrent(bytes_of(c.in), c.no_udp);
    // Has to stop the test on a mismatch, since both values are read below once one of them is
    // known to exist.
    ASSERT_EQ(got.has_value(), c.out.has_value());
    if (got) {
      EXPECT_EQ(text_of(*got), *c.out);
    }
  }
  // Three tiers: the first loses its second address, the second becomes empty and disappears, and
  // the third moves up. Order among the remaining ones is kept.
  const auto tiers = trackers::filter_torrent(
      bytes_of("d13:announce-listll10:udp://t:8015:http://10.0.0.1el15:http://10.0.0.2el10:"
               "udp://u:80ee4:info" +
               info + "e"),
      false);
  ASSERT_TRUE(tiers);
  EXPECT_EQ(text_of(*tiers),
            "d13:announce-listll10:udp://t:80el10:udp://u:80ee4:info" + info + "e");
}

TEST(TorrentRewrite, ListsAndAddsTrackers) {
  // Unlike the constant of the same name in the test above, this one includes the 4:info key.
  const std::string info = "4:infod6:lengthi3e4:name1:fe";
  const auto one = bytes_of("d8:announce9:udp://a:1" + info + "e");
  EXPECT_EQ(trackers::listed(one), (std::vector<std::string>{"udp://a:1"}));

  // With no announce-list yet, the old announce address becomes the first tier, so clients that
  // prefer the list still find it. The new address gets a tier of its own.
  const auto added = trackers::add(one, {"udp://t:1"});
  ASSERT_TRUE(added);
  EXPECT_EQ(text_of(*added),
            "d8:announce9:udp://a:113:announce-listll9:udp://a:1el9:udp://t:1ee" + info + "e");
  EXPECT_EQ(trackers::listed(*added), (std::vector<std::string>{"udp://a:1", "udp://t:1"}));
  // Trimmed, the address is one already listed, so there is nothing to add and the same bytes come
  // back.
  EXPECT_EQ(trackers::add(one, {" udp://a:1 "}), one);

  // Without "announce" the first new tracker becomes it; keys are sorted by their bytes.
  const auto bare = bytes_of("d" + info + "7:comment1:xe");
  // The empty address is skipped and the repeated one is added once, leaving two tiers from four
  // inputs.
  const auto grown = trackers::add(bare, {"udp://n:1", "", "udp://n:1", "udp://m:1"});
  ASSERT_TRUE(grown);
  EXPECT_EQ(text_of(*grown),
            "d8:announce9:udp://n:113:announce-listll9:udp://n:1el9:udp://m:1ee7:"
            "comment1:x" +
                info + "e");
  // A list that is really a string fails the call instead of being overwritten.
  EXPECT_FALSE(trackers::add(bytes_of("d13:announce-list1:x" + info + "e"), {"udp://n:1"}));

  // Tiers in order without repeats; an "announce-list" with tiers hides "announce".
  const auto many = bytes_of(
      "d8:announce9:udp://z:113:announce-listll10: udp://a:19:udp://b:1el"
      "9:udp://a:10:ee" +
      info + "e");
  // The first address has a leading space, which is trimmed before comparing, so the one in the
  // second tier counts as its repeat. The empty string is skipped.
  EXPECT_EQ(trackers::listed(many), (std::vector<std::string>{"udp://a:1", "udp://b:1"}));
  // No tier at all falls back to "announce"; tiers that are all empty do not.
  EXPECT_EQ(trackers::listed(bytes_of("d13:announce-listle8:announce9:udp://z:1e")),
            (std::vector<std::string>{"udp://z:1"}));
  EXPECT_TRUE(trackers::listed(bytes_of("d13:announce-listllee8:announce9:udp://z:1e")).empty());
}

TEST(MagnetTrackers, RefusedTrPiecesGoAndTheRestStaysAsWritten) {
  const std::string link =
      "magnet:?xt=urn:btih:X&tr=http%3A%2F%2F127.0.0.1%2Fa&dn=n&&TR=udp%3A%2F%2Fopen.tracker%3A1";
  EXPECT_EQ(trackers::filter_magnet(link, false),
            "magnet:?xt=urn:btih:X&dn=n&&TR=udp%3A%2F%2Fopen.tracker%3A1");
  // The key matches in upper case too, so TR goes once udp is refused. The empty piece between the
  // two ampersands stays, which is why the result ends in one.
  EXPECT_EQ(trackers::filter_magnet(link, true), "magnet:?xt=urn:btih:X&dn=n&");
  // A tracker piece with no value is dropped, while the trailing empty piece is kept.
  EXPECT_EQ(trackers::filter_magnet("magnet:?tr=&xt=1&", false), "magnet:?xt=1&");
  EXPECT_EQ(trackers::filter_magnet("no-query", false), "no-query");
  EXPECT_EQ(trackers::filter_magnet("magnet:?tr=http://a+b.local/", false), "magnet:?");

  EXPECT_EQ(trackers::in_magnet(link + "&tr=+udp%3A%2F%2Fopen.tracker%3A1+&tr=udp://x:1+"),
            (std::vector<std::string>{"http://127.0.0.1/a", "udp://open.tracker:1", "udp://x:1"}));
  EXPECT_TRUE(trackers::in_magnet("magnet:xt").empty());
}

// A tracker or web seed whose text is no address (control characters, bytes that are not UTF-8)
// is left out of the torrent and of the magnet link, and listed with the parser's sentence; an
// address that merely leads somewhere refused is the policy's, dropped without a word.
TEST(TorrentRewrite, AddressesThatAreNoAddressesAreLeftOutAndListed) {
  using namespace std::string_literals;
  const std::string sentence = "the address holds control characters or bytes that aren't text";
  // The s suffix keeps the text after the embedded NUL, where a plain C string would end. The
  // literal is split before C1 because a hex escape takes in every hex digit that follows, and C
  // and 1 are both hex digits.
  const std::string hostile =
      "http://198.18.0.1:24401/\x1b]0;pwned\x07\x1b[31mRED\x00NUL\xc2\x9b"
      "C1\x9bRAW"s;
  const std::string lone = "http://t.example/\x9b";  // a replacement character would read
  const std::string good = "http://t.example/announce";
  const std::string info = "4:infod6:lengthi3e4:name1:fe";
  // Lets the length prefix be computed, as the addresses here are awkward to count by hand.
  const auto str = [](const std::string& text) {
    std::string out;
    trackers::push_string(out, text);
    return out;
  };

  for (const std::string_view text : {std::string_view(hostile), std::string_view(lone)}) {
    EXPECT_EQ(trackers::refusal(text), sentence);
    EXPECT_FALSE(trackers::allowed(text, false));
  }
  struct Case {
    const char* text;
    std::optional<std::string> why;
  } const refusals[] = {
      {"http://t.example/My%20File%C3%A9", std::nullopt},
      {"http://t.example/%1B%00", std::nullopt},
      {" udp://t:1 ", std::nullopt},
      {"", std::nullopt},
      {"http://127.0.0.1/announce", std::nullopt},
      {"http://t.example/\x7f", sentence},
      {"http://t%1Bx.example/", sentence},
      {"udp://t:99999", "invalid port number"},
      {"t.example/announce", "malformed address"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trackers::refusal(c.text), c.why);
  }

  const std::string web = "http://seed.example/f";
  const auto torrent =
      bytes_of("d8:announce" + str(hostile) + "13:announce-listll" + str(hostile) + str(lone) +
               "el" + str(good) + "ee" + info + "8:url-listl" + str(web) + str(hostile) + "ee");
  const auto filtered = trackers::filter_torrent(torrent, false);
  ASSERT_TRUE(filtered);
  EXPECT_EQ(text_of(*filtered),
            "d13:announce-listll" + str(good) + "ee" + info + "8:url-listl" + str(web) + "ee");
  // The hostile address stands in announce and in a tier but is listed once as a tracker. It
  // appears again with true because it is also a web seed, so repeats are judged per kind.
  EXPECT_EQ(trackers::left_out(torrent),
            (std::vector<jvr_torrent::LeftOut>{
                {hostile, sentence, false}, {lone, sentence, false}, {hostile, sentence, true}}));
  // One web seed, written as a string, goes with its key; nothing to leave out keeps the bytes.
  const auto one_seed = bytes_of("d" + info + "8:url-list" + str(lone) + "e");
  EXPECT_EQ(text_of(*trackers::filter_torrent(one_seed, false)), "d" + info + "e");
  const auto plain = bytes_of("d8:announce" + str(good) + info + "8:url-list" + str(web) + "e");
  EXPECT_EQ(trackers::filter_torrent(plain, false), plain);
  EXPECT_TRUE(trackers::left_out(plain).empty());

  const std::string link =
      "magnet:?xt=urn:btih:X&tr=http%3A%2F%2Ft.example%2F%1B%5B31m&tr=" + good +
      "&ws=http://seed.example/%C2%9B&ws=" + web + "&tr=http://t.example/%9B";
  EXPECT_EQ(trackers::filter_magnet(link, false),
            "magnet:?xt=urn:btih:X&tr=" + good + "&ws=" + web);
  // The listed text is the decoded one, in the order of the link. The magnet value is decoded
  // before it is judged, so %1B counts as a control character here, unlike in the table above. The
  // ws piece is the one marked true.
  EXPECT_EQ(trackers::left_out_of_magnet(link),
            (std::vector<jvr_torrent::LeftOut>{{"http://t.example/\x1b[31m", sentence, false},
                                               {"http://seed.example/\xc2\x9b", sentence, true},
                                               {lone, sentence, false}}));
}
