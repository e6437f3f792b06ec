// The receiver's pieces without a socket: the link filter, the key and cipher readers, the
// posting page's site, the form and the post counter.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <string>
#include <vector>

#include "cipher.hpp"
#include "jvr_cnl/cnl.hpp"
#include "jvr_cnl/crypto.hpp"
#include "routes.hpp"

namespace {

using Strings = std::vector<std::string>;

TEST(Lines, KeepOutsideAddressesOnceAndLeaveTheUsersNetworkOut) {
  // The text is a std::string because one row ends in zero bytes, which a plain C string could not
  // carry.
  struct Case {
    std::string text;
    Strings kept;
  };
  const std::vector<Case> cases = {
      {"https://dl.example/a.zip\nhttps://dl.example/a.zip\nhttp://192.168.1.20/x",
       {"https://dl.example/a.zip"}},
      // Windows line ends, blanks and the zero bytes of a decrypted last block.
      {"https://dl.example/a.zip \r\nhttp://b.example/b\t\r\nftp://c.example/c" +
           std::string(3, '\0'),
       {"https://dl.example/a.zip", "http://b.example/b", "ftp://c.example/c"}},
      {"http://printer/x\nhttp://nas.local/x\nhttp://[fe80::1]/x\nhttp://[::ffff:10.0.0.1]/", {}},
      // Numeric IPv4 forms reach the address they stand for.
      {"http://0x7f.1/\nhttp://2130706433/\nhttp://0177.0.0.1/\nhttp://0xc0.0xa8.1.1/", {}},
      {"http://[::1]/\nhttp://[fd00::5]/\nhttp://[64:ff9b::a00:1]/\nhttp://[ff02::1]/", {}},
      {"http://[2001:db8::1]/x\nhttp://[::ffff:8.8.8.8]/x",
       {"http://[2001:db8::1]/x", "http://[::ffff:8.8.8.8]/x"}},
      // A trailing dot keeps the name outside, and the text as typed.
      {"https://Dl.Example./a", {"https://Dl.Example./a"}},
      {"magnet:?xt=urn:btih:abc\nmailto:a@b.example\nfile:///etc/passwd\nnot a link", {}},
      {"http://10.1.2.3/\nhttp://100.64.0.1/\nhttp://172.31.0.1/\nhttp://198.19.0.1/", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(jvr_cnl::crypto::lines(c.text), c.kept) << c.text;
}

TEST(Lines, InternalV4CoversTheSpecialBlocksOnly) {
  struct Case {
    const char* ip;
    bool internal;
  };
  const std::vector<Case> cases = {
      {"0.1.2.3", true},      {"10.0.0.1", true},       {"100.64.0.1", true},
      {"100.128.0.1", false}, {"127.0.0.1", true},      {"169.254.9.9", true},
      {"172.16.0.1", true},   {"172.32.0.1", false},    {"192.0.0.8", true},
      {"192.0.2.1", false},   {"192.168.200.1", true},  {"198.18.0.1", true},
      {"198.20.0.1", false},  {"224.0.0.1", true},      {"255.255.255.255", true},
      {"8.8.8.8", false},     {"93.184.216.34", false},
  };
  for (const Case& c : cases) {
    const auto ip = jvr_engine::net::Ipv4Addr::parse(c.ip);
    // Ends the test when the address does not parse, since the next line dereferences it.
    ASSERT_TRUE(ip) << c.ip;
    EXPECT_EQ(jvr_cnl::crypto::internal::v4(*ip), c.internal) << c.ip;
  }
}

// 32 hex digits, the length the key reader asks for.
const std::string kKey = "31323334353637383930616263646566";

TEST(Decrypt, ReadsTheKeyOfThePagesFunctionAndTheCipherInAnyLayout) {
  // 50 bytes, filled to 64 for encryption, so the second link comes back with 14 zero bytes behind
  // it that must be trimmed.
  const std::string plain = "https://dl.example/a.zip\r\nhttps://dl.example/b.zip";
  const std::string crypted = cnl_test::encrypt(plain, kKey);
  const Strings both = {"https://dl.example/a.zip", "https://dl.example/b.zip"};
  const std::string jk = "function f(){ return '" + kKey + "'; }";
  EXPECT_EQ(jvr_cnl::decrypt(crypted, jk), both);
  EXPECT_EQ(jvr_cnl::decrypt(crypted, "function f(){return \"" + kKey + "\";}"), both);
  std::string spread = crypted;
  // 64 bytes encode to 88 characters with two "=" at the end; without them 86 are left, and the
  // reader has to add two again.
  while (spread.ends_with('='))
    spread.pop_back();
  // The later position is filled first, so that the other insertion does not shift it.
  spread.insert(10, "\r\n ");
  spread.insert(3, "\t");
  EXPECT_EQ(jvr_cnl::decrypt(spread, jk), both);
}

TEST(Decrypt, RefusesWhatCannotBeRead) {
  // 24 bytes of text filled to 32, which encode to 44 characters ending in one "=".
  const std::string crypted = cnl_test::encrypt("https://dl.example/a.zip", kKey);
  const auto with_key = [](std::string key) { return "function f(){ return '" + key + "'; }"; };
  // Each row spoils either the key or the cipher text and leaves the other good, so a refusal has
  // one cause. The keys have 31 digits, 33 digits, a letter that is no hex digit, no quotes, and
  // no "return" at all. In the last row "B" has the value 1: the three final characters carry 18
  // bits for 16 bits of data, and its lowest bit falls among the two unused ones.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {crypted, with_key(kKey.substr(1))},
      {crypted, with_key(kKey + "0")},
      {crypted, with_key(kKey.substr(0, 31) + "g")},
      {crypted, "function f(){ return " + kKey + "; }"},
      {crypted, "no key here"},
      // 20 bytes, not a whole number of blocks.
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAA=", with_key(kKey)},
      {"not base64!", with_key(kKey)},
      {"", with_key(kKey)},
      // The last character's unused bits are not zero.
      {crypted.substr(0, crypted.size() - 2) + "B=", with_key(kKey)},
  };
  for (const auto& [c, jk] : cases)
    EXPECT_FALSE(jvr_cnl::decrypt(c, jk)) << c << " " << jk;
}

TEST(Site, TheHostOfAnHttpAddressOnly) {
  struct Case {
    std::string value;
    std::optional<std::string> site;
  };
  // "null" is what browsers send as the origin of a page that has none to name. The last two rows
  // hold a control byte and bytes above ASCII, which are refused even though the host or scheme
  // would do.
  const std::vector<Case> cases = {
      {"https://Site.Example", "site.example"},
      {"http://site.example:8080/page?x=1", "site.example"},
      {"null", std::nullopt},
      {"file:///home/me/page.html", std::nullopt},
      {"ftp://site.example/", std::nullopt},
      {"https://site.example/\x01", std::nullopt},
      {"https://s\xc3\xa9te.example/", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(jvr_cnl::site(c.value), c.site) << c.value;
}

TEST(Form, DecodesLikeABrowserAndKeepsTheLastValue) {
  // Both "%20" and "+" become spaces. The lone byte FF is not valid UTF-8 and turns into the
  // replacement character, whose three bytes are expected below.
  const auto fields = jvr_cnl::form("urls=a%20b+c&package=one&package=two&empty&bad=%FF&=x");
  EXPECT_EQ(fields.at("urls"), "a b c");
  EXPECT_EQ(fields.at("package"), "two");
  EXPECT_EQ(fields.at("empty"), "");
  EXPECT_EQ(fields.at("bad"), "\xEF\xBF\xBD");
}

TEST(Rate, TenPostsASiteEachMinuteAndAHundredSites) {
  jvr_cnl::Rate rate;
  // Times are made up and passed in, so the test covers a minute without waiting.
  const auto t0 = jvr_cnl::Rate::Clock::time_point{} + std::chrono::hours(1);
  const std::optional<std::string> site = "site.example";
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(rate.take(site, t0 + std::chrono::seconds(i)));
  // At 30 seconds none of the ten posts, made at 0 to 9, has left the window.
  EXPECT_FALSE(rate.take(site, t0 + std::chrono::seconds(30)));
  // Posts without a site count under a key of their own.
  EXPECT_TRUE(rate.take(std::nullopt, t0 + std::chrono::seconds(30)));
  // At exactly 60 seconds the post made at 0 has aged out and nine remain, so one more fits; the
  // next is the eleventh and is refused.
  EXPECT_TRUE(rate.take(site, t0 + std::chrono::seconds(60)));
  EXPECT_FALSE(rate.take(site, t0 + std::chrono::seconds(60)));

  jvr_cnl::Rate many;
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(many.take("s" + std::to_string(i), t0));
  // With 100 sites counted a new one is refused, though it has no posts yet, while a known one
  // still gets in. A minute later the old entries are gone and the new site finds room.
  EXPECT_FALSE(many.take(std::string("one-more"), t0));
  EXPECT_TRUE(many.take(std::string("s7"), t0));
  EXPECT_TRUE(many.take(std::string("one-more"), t0 + std::chrono::seconds(60)));
}

}  // namespace
