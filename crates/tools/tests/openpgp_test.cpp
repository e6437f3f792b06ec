// The signature check against keys and signatures that the real gpg makes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jvr_tools/keys.hpp"
#include "jvr_tools/openpgp.hpp"
#include "kiln_text/hex.hpp"
#include "support/gpg.hpp"

namespace jvr_tools {
namespace {

using testing::Gpg;
using testing::SignWith;

const std::string kData = "0123abcd  yt-dlp_linux.zip\nfeed  other\n";

// The keys are made once and shared by the tests of this suite, which read and sign with them but
// do not change them.
class SignedBy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gpg_ = std::make_unique<Gpg>();
    gpg_->make_key("rsa", "rsa4096");
    gpg_->make_key("ed", "ed25519");
    // Signs for the row "another key", where the check is handed the rsa key instead.
    gpg_->make_key("other", "ed25519");
    // Made six years ago: one key for a day only, one for good.
    gpg_->make_key("lapsed", "ed25519", "1d", "20200101T000000");
    gpg_->make_key("old", "ed25519", "never", "20200101T000000");
  }
  static void TearDownTestSuite() { gpg_.reset(); }

  static bool check(const std::string& key, const std::vector<std::uint8_t>& sig,
                    const std::string& data = kData) {
    // A view of the string's own bytes, not a copy, so the data has to outlive the call.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()),
                                              data.size());
    return signed_by(gpg_->public_key(key), bytes, sig);
  }

  static std::unique_ptr<Gpg> gpg_;
};

std::unique_ptr<Gpg> SignedBy::gpg_;

TEST_F(SignedBy, AcceptsWhatGpgvAcceptsAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string key;  // the key block the check is given
    // In order: the signing key, the digest, armour or binary, text mode, the time of signing, and
    // how long the signature lasts.
    SignWith how;
    bool verifies;
  };
  // Both expiry rows sign one hour after their key was made, when it was still valid, so it is the
  // time of the check that refuses them. The key "old" has no end, which leaves the signature's
  // own day as the one thing that lapsed in the last row.
  const Case cases[] = {
      {"rsa-4096 sha-256 binary", "rsa", {"rsa", "SHA256"}, true},
      {"rsa-4096 sha-512 armoured", "rsa", {"rsa", "SHA512", true}, true},
      {"ed25519 sha-256 armoured", "ed", {"ed", "SHA256", true}, true},
      {"ed25519 sha-512 binary", "ed", {"ed", "SHA512"}, true},
      {"sha-1", "rsa", {"rsa", "SHA1"}, false},
      {"sha-384", "ed", {"ed", "SHA384"}, false},
      {"text mode", "rsa", {"rsa", "SHA256", false, true}, false},
      {"another key", "rsa", {"other", "SHA256"}, false},
      {"an expired key", "lapsed", {"lapsed", "SHA256", false, false, "20200101T010000"}, false},
      {"an expired signature",
       "old",
       {"old", "SHA256", false, false, "20200101T010000", "1d"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sig = gpg_->sign(kData, c.how);
    EXPECT_EQ(check(c.key, sig), c.verifies);
    // gpgv is asked about the accepted rows alone. The check may be narrower than gpgv, so a
    // refusal here says nothing about what gpgv would answer.
    if (c.verifies) {
      EXPECT_TRUE(gpg_->gpgv_accepts(c.key, kData, sig));
    }
  }
}

TEST_F(SignedBy, RefusesOtherDataAndABrokenArmour) {
  const auto armoured = gpg_->sign(kData, {"ed", "SHA256", true});
  // Fatal, since the refusals below mean something only if the unaltered signature passes.
  ASSERT_TRUE(check("ed", armoured));
  EXPECT_FALSE(check("ed", armoured, kData + "x"));

  std::string text(armoured.begin(), armoured.end());
  // Finds the checksum line by the = it starts with; crc is the position of the line break before
  // it.
  const auto crc = text.find("\n=");
  ASSERT_NE(crc, std::string::npos);
  std::string altered = text;
  // Swaps the first checksum character for another letter of the same alphabet, so the armour
  // keeps its form and just the sum is wrong.
  altered[crc + 2] = altered[crc + 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(check("ed", {altered.begin(), altered.end()}));

  // Without its checksum line the same armour still reads.
  std::string bare = text;
  // Takes out the line from its = through its own break. With crc at 100 and the next break at
  // 106, six characters go: =, four of the sum and the break.
  bare.erase(crc + 1, text.find('\n', crc + 1) - crc);
  EXPECT_TRUE(check("ed", {bare.begin(), bare.end()}));

  // A comment header is fine; a missing blank line after the header line is not.
  std::string commented = text;
  commented.insert(commented.find('\n') + 1, "Comment: made by a test\n");
  EXPECT_TRUE(check("ed", {commented.begin(), commented.end()}));
  std::string headless = text;
  // Removing one of the two breaks lets the base64 follow directly on the header lines.
  headless.erase(headless.find("\n\n"), 1);
  EXPECT_FALSE(check("ed", {headless.begin(), headless.end()}));
}

TEST(Mpi, TakesOnlyAnExactBitCount) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool reads;
  };
  // Two octets give the bit count, high octet first, and the value follows in as many whole octets
  // as that needs. 0x01FF has nine bits, so 9 reads. 10 needs the same two octets but names a top
  // bit that is not set. 17 would need a third octet, and a count of zero needs none.
  const Case cases[] = {
      {{0x00, 0x09, 0x01, 0xFF}, true},
      {{0x00, 0x0A, 0x01, 0xFF}, false},  // one bit more than the value has
      {{0x00, 0x10, 0x00, 0xFF}, false},  // a leading zero octet
      {{0x00, 0x00}, true},
      {{0x00, 0x11, 0x01, 0xFF}, false},  // runs past the end
  };
  for (const Case& c : cases) {
    openpgp::Reader reader(c.bytes);
    EXPECT_EQ(reader.mpi().has_value(), c.reads);
  }
}

TEST(BuiltInKeys, AreThePublishersKeys) {
  const auto keys = openpgp::public_keys(*openpgp::unarmor(
      {reinterpret_cast<const std::uint8_t*>(ytdlp_key().data()), ytdlp_key().size()},
      openpgp::kPublicKeyLabel));
  // Fatal, because front() below needs a key to be there.
  ASSERT_TRUE(keys && keys->size() == 1);
  EXPECT_EQ(kiln_text::hex_from_bytes(keys->front().fingerprint, kiln_text::HexCase::upper),
            "AC0CBBE6848D6A873464AF4E57CF65933B5A7581");
  const auto* rsa = std::get_if<openpgp::Rsa>(&keys->front().material);
  ASSERT_NE(rsa, nullptr);
  // 512 octets are a modulus of 4096 bits.
  EXPECT_EQ(rsa->n.size(), 512u);
}

}  // namespace
}  // namespace jvr_tools
