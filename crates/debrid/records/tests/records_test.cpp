/*
 * Checks the text forms of the record types: service names, the exact JSON written for
 * credentials, and what reading accepts or refuses. One test compares written text byte for byte
 * and another feeds it back through the reader, so a key renamed on both sides still round-trips
 * but fails the first. Most refused inputs are checked only for failing; two error texts are
 * pinned exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_debrid/account.hpp"
#include "jvr_debrid/credential.hpp"
#include "jvr_debrid/service_kind.hpp"

namespace jvr_debrid {
namespace {

TEST(ServiceKind, NamesAreCaseSensitiveAndRoundTrip) {
  for (auto kind : {ServiceKind::RealDebrid, ServiceKind::AllDebrid, ServiceKind::Premiumize,
                    ServiceKind::TorBox, ServiceKind::MegaDebrid}) {
    EXPECT_EQ(kind_named(stored_name(kind)), kind);
  }
  EXPECT_EQ(display_name(ServiceKind::RealDebrid), "Real-Debrid");
  EXPECT_EQ(display_name(ServiceKind::MegaDebrid), "Mega-Debrid");
  // Lookup takes neither other capitals nor the display name, which here differs from the stored
  // one only by a hyphen.
  EXPECT_EQ(kind_named("realdebrid"), std::nullopt);
  EXPECT_EQ(kind_named("Real-Debrid"), std::nullopt);
}

TEST(Credential, WritesCompactJsonWithTheTagFirst) {
  EXPECT_EQ(Credential(Credential::Token{"k"}).json(), R"({"kind":"token","token":"k"})");
  EXPECT_EQ(Credential(Credential::Oauth{"c", "s", "r"}).json(),
            R"({"kind":"oauth","client_id":"c","client_secret":"s","refresh_token":"r"})");
  EXPECT_EQ(Credential(Credential::Login{"u", "p"}).json(),
            R"({"kind":"login","user":"u","password":"p"})");
  // Only quotes, backslashes and control characters are escaped; other letters stay UTF-8.
  EXPECT_EQ(Credential(Credential::Token{"a\"b\\c\n\x01é"}).json(),
            "{\"kind\":\"token\",\"token\":\"a\\\"b\\\\c\\n\\u0001é\"}");
}

TEST(Credential, RoundTripsEveryVariant) {
  // Mixes characters JSON must escape (quote, backslash, tab, 0x1f) with two-byte and three-byte
  // UTF-8 letters.
  const std::string odd = "q\"uote \\ back\tslash \x1f ünï 漢";
  for (const Credential& c :
       {Credential(Credential::Token{odd}), Credential(Credential::Token{""}),
        Credential(Credential::Oauth{odd, "s", odd}), Credential(Credential::Login{odd, odd})}) {
    auto back = Credential::read(c.json());
    // Ends the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, c);
  }
}

TEST(Credential, ReadsLenientlyButRefusesBadTexts) {
  struct Case {
    const char* text;
    // Empty means the text must be refused.
    std::optional<Credential> want;
  };
  // Accepted are another key order, an unlisted key, and outer white space with an empty token.
  // Refused are, among others, a repeated key, where neither value wins, and text after the
  // object.
  const std::vector<Case> cases = {
      {R"({"token":"k","kind":"token"})", Credential(Credential::Token{"k"})},
      {R"({"kind":"token","token":"k","extra":{"x":[1,2]}})", Credential(Credential::Token{"k"})},
      {R"(  {"kind":"token","token":""}  )", Credential(Credential::Token{""})},
      {R"({"kind":"oauth","client_id":"c","client_secret":"s"})", std::nullopt},
      {R"({"kind":"login","user":"a","user":"b","password":"p"})", std::nullopt},
      {R"({"kind":"Token","token":"k"})", std::nullopt},
      {R"({"kind":"pin","token":"k"})", std::nullopt},
      {R"({"token":"k"})", std::nullopt},
      {R"({"kind":"token","token":5})", std::nullopt},
      {R"({"kind":"token","token":"k"} x)", std::nullopt},
      {R"(["token","k"])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    auto read = Credential::read(c.text);
    if (c.want) {
      ASSERT_TRUE(read) << c.text << ": " << read.error();
      EXPECT_EQ(*read, *c.want) << c.text;
    } else {
      EXPECT_FALSE(read) << c.text;
    }
  }
  EXPECT_EQ(Credential::read(R"({"kind":"oauth","client_id":"c","client_secret":"s"})").error(),
            "missing field `refresh_token`");
  EXPECT_EQ(Credential::read(R"({"kind":"login","user":"a","user":"b","password":"p"})").error(),
            "duplicate field `user`");
}

}  // namespace
}  // namespace jvr_debrid
