/*
 * Checks the three ways a Hash meets text: parse reads what a user typed or pasted, display writes
 * the canonical form, and from_headers picks a checksum out of HTTP response headers. Tables of
 * cases drive the parsing and header tests, with nullopt standing for input that must be refused.
 * The expected values are built by hash() from plain hex, so they don't depend on the parser under
 * test.
 */
#include "jvr_engine/verify/hash.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace jvr_engine::verify {
namespace {

// Takes two digits at a time, so "00ff" gives 0x00 and 0xff. An odd last digit is dropped silently
// and std::stoi throws on text that is not a number, so pass well-formed hex.
std::vector<std::uint8_t> bytes_of(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

Hash hash(Algo algo, const std::string& hex) {
  return Hash{algo, bytes_of(hex)};
}

// Digests of empty input. The Base64 constants below hold the same bytes, so a header case can be
// compared with these.
const std::string kSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";
const std::string kSha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

std::string upper(std::string s) {
  // std::toupper is undefined for negative values, hence the step through unsigned char.
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(HashParse, AcceptsWhatUsersPaste) {
  struct Case {
    std::string text;
    std::optional<Hash> hash;
  };
  const std::string sha512(128, 'a');
  // Without a name the length picks the algorithm: 8 digits are CRC-32, 32 MD5, 40 SHA-1, 64
  // SHA-256 and 128 SHA-512. With a name both must agree, so "md5:" before 40 digits is refused
  // and not taken for SHA-1.
  const std::vector<Case> cases = {
      {"  SHA-256:" + upper(kSha256) + "  ", hash(Algo::Sha256, kSha256)},
      {"sha256=" + kSha256, hash(Algo::Sha256, kSha256)},
      {"Sha-256 : " + kSha256, std::nullopt},  // a space before the colon: no name, not hex
      {"sha256: " + kSha256, hash(Algo::Sha256, kSha256)},
      {kMd5, hash(Algo::Md5, kMd5)},
      {kMd5 + "  file name.iso", hash(Algo::Md5, kMd5)},
      {"\xc2\xa0" + kMd5 + "\xe3\x80\x80", hash(Algo::Md5, kMd5)},  // no-break and wide spaces
      {kSha1, hash(Algo::Sha1, kSha1)},
      {"1C291CA3", hash(Algo::Crc32, "1c291ca3")},
      {"CRC32:1c291ca3", hash(Algo::Crc32, "1c291ca3")},
      {sha512, hash(Algo::Sha512, sha512)},
      {std::string(30, 'a'), std::nullopt},     // no algorithm has 15 bytes
      {"md5:" + kSha1, std::nullopt},           // length does not match the name
      {"blake3:" + kSha256, std::nullopt},      // unknown name
      {":" + kMd5, std::nullopt},               // empty name
      {"a/b:" + kMd5, std::nullopt},            // taken whole as the value: not hex
      {"md5:" + kMd5.substr(1), std::nullopt},  // odd length
      {"md5:" + kMd5.substr(2) + "zz", std::nullopt},
      {"md5:", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Hash::parse(c.text), c.hash);
  }
}

TEST(HashDisplay, WritesTheTextFormWithLeadingZeros) {
  EXPECT_EQ(hash(Algo::Crc32, "1c291ca3").display(), "crc32:1c291ca3");
  EXPECT_EQ(hash(Algo::Crc32, "000000ff").display(), "crc32:000000ff");
  EXPECT_EQ(hash(Algo::Sha256, kSha256).display(), "sha256:" + kSha256);
  EXPECT_EQ(hash(Algo::Sha1, kSha1).display(), "sha1:" + kSha1);
  EXPECT_EQ(hash(Algo::Sha512, std::string(128, 'f')).display(), "sha512:" + std::string(128, 'f'));
  // The name for people has a hyphen and capitals, unlike the "sha1" that display writes.
  EXPECT_EQ(name(Algo::Sha1), "SHA-1");
  // Every text form parses back to the same checksum.
  for (auto algo : {Algo::Crc32, Algo::Md5, Algo::Sha1, Algo::Sha256, Algo::Sha512}) {
    const Hash h{algo, std::vector<std::uint8_t>(digest_len(algo), 0xab)};
    EXPECT_EQ(Hash::parse(h.display()), h) << name(algo);
  }
}

// Base64 of the empty input's digests.
const std::string kMd5B64 = "1B2M2Y8AsgTpgAmY7PhCfg==";
const std::string kSha256B64 = "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=";
const std::string kSha1B64 = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
const std::string kOtherSha256B64 = "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=";  // of "abc"

TEST(HashFromHeaders, TakesTheStrongestAnnouncedChecksum) {
  struct Case {
    std::string name;
    http::Headers headers;
    std::optional<Hash> hash;
  };
  // Differs from the empty input's SHA-256, so the result shows which of two equally strong
  // headers won.
  const auto other =
      hash(Algo::Sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Header names match in any case, and the order of the headers in the list doesn't settle a tie:
  // Digest wins over Repr-Digest though it stands first. An unusable item is passed over singly:
  // "sha-256=" with an MD5's 16 bytes falls short of 32, so the md5 item after it is taken. A
  // control character other than a tab spoils the whole header value, even a sound sha-256 item
  // before it, and the choice falls to another header or to none.
  const std::vector<Case> cases = {
      {"none", {{"Content-Type", "text/plain"}}, std::nullopt},
      {"sha-256 in repr-digest beats md5 in digest",
       {{"Digest", "md5=" + kMd5B64}, {"Repr-Digest", "sha-256=:" + kSha256B64 + ":"}},
       hash(Algo::Sha256, kSha256)},
      {"equal strength: digest is read last",
       {{"Digest", "SHA-256=" + kOtherSha256B64}, {"repr-digest", "sha-256=" + kSha256B64}},
       other},
      {"several items in one value",
       {{"digest", "unixsum=30637, SHA=" + kSha1B64 + " , md5=" + kMd5B64}},
       hash(Algo::Sha1, kSha1)},
      {"sha-1 spelled out", {{"digest", "sha-1=" + kSha1B64}}, hash(Algo::Sha1, kSha1)},
      {"wrong length skipped",
       {{"digest", "sha-256=" + kMd5B64 + ", md5=" + kMd5B64}},
       hash(Algo::Md5, kMd5)},
      {"bad base64 skipped",
       {{"digest", "sha-256=not*base64, md5=" + kMd5B64}},
       hash(Algo::Md5, kMd5)},
      {"missing padding skipped", {{"digest", "md5=1B2M2Y8AsgTpgAmY7PhCfg"}}, std::nullopt},
      {"content-md5", {{"Content-MD5", kMd5B64}}, hash(Algo::Md5, kMd5)},
      {"content-md5 of the wrong length", {{"Content-MD5", kSha1B64}}, std::nullopt},
      {"x-goog-hash: crc32c ignored",
       {{"x-goog-hash", "crc32c=n03x6A==, md5=" + kMd5B64}},
       hash(Algo::Md5, kMd5)},
      {"x-goog-hash values apart",
       {{"x-goog-hash", "crc32c=n03x6A=="}, {"X-Goog-Hash", "md5=" + kMd5B64}},
       hash(Algo::Md5, kMd5)},
      {"a value with a control character is skipped",
       {{"digest", "sha-256=" + kSha256B64 + ", x=\x01"}, {"content-md5", kMd5B64}},
       hash(Algo::Md5, kMd5)},
      {"tabs are visible", {{"digest", "md5=\t" + kMd5B64 + "\t"}}, hash(Algo::Md5, kMd5)},
      {"all of a bad value skipped", {{"digest", "sha-256=" + kSha256B64 + ",\x7f"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hash::from_headers(c.headers), c.hash);
  }
}

}  // namespace
}  // namespace jvr_engine::verify
