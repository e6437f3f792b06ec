// The pairing code's limits with made-up peers and a clock the test moves.
#include "jvr_remote/pairing.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using jvr_remote::pairing::Clock;
using jvr_remote::pairing::IpAddr;
using jvr_remote::pairing::Outcome;
using jvr_remote::pairing::Pairing;
namespace outcome = jvr_remote::pairing::outcome;

IpAddr peer(unsigned n) {
  return jvr_engine::net::Ipv4Addr{
      {10, 0, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF)}};
}

// A code the test knows, made at t0.
struct Offer {
  Clock::time_point t0 = Clock::time_point{} + 1000h;
  Pairing pairing;
  std::string code;
  // Runs after the members above are initialised, so the pairing and t0 exist before the code is
  // drawn.
  Offer() { code = pairing.start(t0); }
  // Always eight digits, so it fails as a mismatch and not for its length.
  std::string wrong() const { return code == "00000000" ? "11111111" : "00000000"; }
};

TEST(Pairing, ACodeIsEightDigitsAndIsShownUntilItsTenMinutesRunOut) {
  Offer offer;
  ASSERT_EQ(offer.code.size(), 8u);
  EXPECT_EQ(offer.code.find_first_not_of("0123456789"), std::string::npos);
  ASSERT_TRUE(offer.pairing.shown(offer.t0 + 599s));
  EXPECT_EQ(offer.pairing.shown(offer.t0 + 599s)->second, 1s);
  // The end is exclusive: at 599 s one second is left, at exactly 600 s there is no code to show.
  EXPECT_EQ(offer.pairing.shown(offer.t0 + 600s), std::nullopt);
}

TEST(Pairing, OnlyTheDigitsCountAndOneCodePairsOneDevice) {
  struct Case {
    std::string typed;  // "C" stands for the code
    bool accepted;
  };
  const Case cases[] = {{"C", true},       {"C4-5", true}, {"C+", false},
                        {"C-less", false}, {"", false},    {"C-longer", false}};
  for (const auto& c : cases) {
    Offer offer;
    std::string typed;
    if (c.typed == "C") typed = offer.code;
    if (c.typed == "C4-5") typed = offer.code.substr(0, 4) + " " + offer.code.substr(4);
    if (c.typed == "C+") typed = offer.code + "7";
    if (c.typed == "C-less") typed = offer.code.substr(1);
    // The "x" is dropped, but the added 0 makes nine digits, so this must fail where the code with
    // a blank inside passes.
    if (c.typed == "C-longer") typed = "x" + offer.code + "0";
    SCOPED_TRACE(c.typed + ": " + typed);
    const Outcome got = offer.pairing.check(peer(1), typed, offer.t0 + 1s);
    EXPECT_EQ(std::holds_alternative<outcome::Accepted>(got), c.accepted);
    if (c.accepted) {
      // A second address asks, since peer(1) would still be inside its one-second spacing and
      // could get TooSoon instead of NoCode.
      EXPECT_EQ(offer.pairing.check(peer(2), offer.code, offer.t0 + 2s),
                Outcome{outcome::NoCode{}});
    } else {
      EXPECT_EQ(got, Outcome{outcome::Wrong{4}});
    }
  }
}

TEST(Pairing, AnAddressHasFiveWrongTriesAndThenNotEvenTheRightCodePasses) {
  Offer offer;
  auto at = offer.t0;
  // Steps of 1100 ms keep every try clear of the one-second spacing, so the answers show the count
  // of misses alone.
  for (const std::uint8_t left : {4, 3, 2, 1, 0}) {
    at += 1100ms;
    EXPECT_EQ(offer.pairing.check(peer(1), offer.wrong(), at), Outcome{outcome::Wrong{left}});
  }
  at += 1100ms;
  EXPECT_EQ(offer.pairing.check(peer(1), offer.code, at), Outcome{outcome::Wrong{0}});
  EXPECT_EQ(offer.pairing.active->wrong, 5) << "the refused sixth is not counted";
  // Five misses are below the twenty that end a code, so another address can still pair with it.
  EXPECT_EQ(offer.pairing.check(peer(2), offer.code, at), Outcome{outcome::Accepted{}});
}

TEST(Pairing, TwentyWrongTriesFromManyAddressesEndTheCode) {
  Offer offer;
  // Each address misses once and so has four tries left, even the twentieth, whose miss also ends
  // the code.
  for (unsigned i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const Outcome got = offer.pairing.check(peer(i), offer.wrong(), offer.t0 + 1s);
    EXPECT_EQ(got, Outcome{outcome::Wrong{4}});
  }
  EXPECT_EQ(offer.pairing.active, std::nullopt);
  EXPECT_EQ(offer.pairing.check(peer(99), offer.code, offer.t0 + 1s), Outcome{outcome::NoCode{}});
}

TEST(Pairing, AttemptsFromOneAddressAreSpacedByASecondAndCostNothingWhenTooSoon) {
  Offer offer;
  EXPECT_EQ(offer.pairing.check(peer(1), offer.wrong(), offer.t0), Outcome{outcome::Wrong{4}});
  EXPECT_EQ(offer.pairing.check(peer(1), offer.code, offer.t0 + 500ms),
            Outcome{outcome::TooSoon{}});
  // A clock that went back counts as too soon as well.
  EXPECT_EQ(offer.pairing.check(peer(1), offer.code, offer.t0 - 1s), Outcome{outcome::TooSoon{}});
  EXPECT_EQ(offer.pairing.active->wrong, 1);
  // Exactly one second after the attempt at t0 is enough. Had the refused try at 500 ms been
  // recorded, this one would again be too soon.
  EXPECT_EQ(offer.pairing.check(peer(1), offer.code, offer.t0 + 1s), Outcome{outcome::Accepted{}});
}

TEST(Pairing, NoCodeExpiredOrStoppedAnswersNoCodeAndStillRecordsTheAttempt) {
  Offer offer;
  EXPECT_EQ(offer.pairing.check(peer(1), offer.code, offer.t0 + 600s), Outcome{outcome::NoCode{}});
  EXPECT_EQ(offer.pairing.check(peer(1), offer.code, offer.t0 + 600s + 500ms),
            Outcome{outcome::TooSoon{}});
  offer.code = offer.pairing.start(offer.t0 + 700s);
  offer.pairing.stop();
  EXPECT_EQ(offer.pairing.check(peer(2), offer.code, offer.t0 + 701s), Outcome{outcome::NoCode{}});
}

TEST(Pairing, TheAttemptTableHoldsTwoHundredFiftySixAddressesThenThinsOutTheOld) {
  Offer offer;
  for (unsigned i = 0; i < 256; ++i)
    offer.pairing.check(peer(i), offer.wrong(), offer.t0 + 1s + std::chrono::milliseconds(i));
  // The tries lie between 1000 and 1255 ms, so at 1800 ms the oldest is 800 ms old, none can be
  // dropped, and a new address finds the table full.
  EXPECT_EQ(offer.pairing.check(peer(300), offer.code, offer.t0 + 1800ms),
            Outcome{outcome::TooSoon{}});
  // A second after the first 100 tried, they make room.
  EXPECT_EQ(offer.pairing.check(peer(300), offer.code, offer.t0 + 2s + 100ms),
            Outcome{outcome::NoCode{}})
      << "the code ended at its twentieth wrong try";
  // At 2100 ms the tries made from 1000 to 1100 ms, numbers 0 to 100, are at least a second old.
  // These 101 go and the newcomer is added: 256 - 101 + 1 = 156.
  EXPECT_EQ(offer.pairing.attempts.size(), 256u - 101u + 1u);
}

TEST(Pairing, StartingAgainForgetsThePairedNameAndTheMisses) {
  Offer offer;
  offer.pairing.check(peer(1), offer.wrong(), offer.t0);
  offer.pairing.done("probe");
  EXPECT_EQ(offer.pairing.paired, "probe");
  offer.code = offer.pairing.start(offer.t0 + 10s);
  EXPECT_EQ(offer.pairing.paired, std::nullopt);
  // The same address missed before the restart; a count carried over would leave three.
  EXPECT_EQ(offer.pairing.check(peer(1), offer.wrong(), offer.t0 + 11s),
            Outcome{outcome::Wrong{4}});
}

}  // namespace
