/*
 * Checks the certificate and key with which the remote control serves TLS, from the date
 * arithmetic up to the pair stored on disk. Certificates are read back through OpenSSL, so their
 * fields are judged by a second reader and not by the code that wrote them. The tests of the
 * stored pair call identity() on a temporary folder, change or remove some of its files and call
 * it again. Equal fingerprints mean the pair was kept, different ones that it was replaced.
 * Replacements are also told to the user through a shared list of sentences, which a test must
 * empty before it looks for its own.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "jvr_remote/tls.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_os/regular_file.hpp"

namespace {

namespace fs = std::filesystem;
namespace tls = jvr_remote::tls;

// Two DNS names followed by an IPv4 and an IPv6 address; the certificate test expects its entries
// in this order.
const std::vector<std::string> kNames{"localhost", "desk", "192.168.1.20", "fd00::5"};

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, X509Free>;

// d2i_X509 moves the pointer it is given, so it gets the local `at`. Bytes it can't read give an
// empty Cert.
Cert parse(const std::string& der) {
  const auto* at = reinterpret_cast<const unsigned char*>(der.data());
  return Cert(d2i_X509(nullptr, &at, static_cast<long>(der.size())));
}

void write(const fs::path& path, const std::string& bytes) {
  jvr_test::write_file(path, bytes);
}

// The exact text identity() is expected to write, with `until` as a day number counted from
// 1970-01-01. A change to the order of the keys or to the spacing fails the tests that compare it.
std::string record(std::int64_t until, const std::string& fingerprint) {
  return "{\"until\":" + std::to_string(until) + ",\"fingerprint\":\"" + fingerprint + "\"}";
}

// The sentences told since the last call, joined.
std::string told() {
  std::string out;
  for (const auto& sentence : kiln_os::take_refusals())
    out += sentence + "\n";
  return out;
}

TEST(Civil, GivesTheGregorianDateOfADayNumber) {
  // Covers both sides of a leap day and of several year ends. 2000 has a 29 February although it
  // is a century year, and negative numbers count back from 1970.
  const std::pair<std::int64_t, tls::Civil> cases[] = {
      {0, {1970, 1, 1}},         {-1, {1969, 12, 31}},    {11016, {2000, 2, 29}},
      {11017, {2000, 3, 1}},     {21914, {2029, 12, 31}}, {21915, {2030, 1, 1}},
      {22715, {2032, 3, 11}},    {47481, {2099, 12, 31}}, {47482, {2100, 1, 1}},
      {2932896, {9999, 12, 31}}, {-719468, {0, 3, 1}},
  };
  for (const auto& [day, date] : cases) {
    SCOPED_TRACE(day);
    EXPECT_EQ(tls::civil(day), date);
  }
}

TEST(Make, BuildsTheCertificateFieldByField) {
  const auto pair = tls::make(kNames, 21915);  // 2030-01-01
  ASSERT_TRUE(pair) << pair.error();
  const Cert cert = parse(pair->cert);
  ASSERT_TRUE(cert);

  char cn[64] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, cn, sizeof cn);
  EXPECT_STREQ(cn, "Skerry Download Manager");
  EXPECT_EQ(X509_NAME_entry_count(X509_get_subject_name(cert.get())), 1);
  // Subject and issuer are equal because the certificate is signed with its own key.
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(cert.get()), X509_get_issuer_name(cert.get())), 0);

  // Valid from 2029-12-31 to 2032-03-11, both at midnight UTC, in UTCTime.
  EXPECT_EQ(ASN1_TIME_cmp_time_t(X509_get0_notBefore(cert.get()), 1893369600), 0);
  // The pair is made for day 21915. It starts one day earlier, 21914 * 86400 = 1893369600, and
  // ends 800 days later, 22715 * 86400 = 1962576000.
  EXPECT_EQ(ASN1_TIME_cmp_time_t(X509_get0_notAfter(cert.get()), 1962576000), 0);
  EXPECT_EQ(ASN1_STRING_type(X509_get0_notBefore(cert.get())), V_ASN1_UTCTIME);

  // Unlike the names and times read above, which belong to `cert`, this list is a new object and
  // has to be freed.
  auto* alt = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr));
  ASSERT_NE(alt, nullptr);
  ASSERT_EQ(sk_GENERAL_NAME_num(alt), 4);
  const int types[] = {GEN_DNS, GEN_DNS, GEN_IPADD, GEN_IPADD};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(sk_GENERAL_NAME_value(alt, i)->type, types[i]);
  // An address is stored as raw bytes, 16 for IPv6, and not as text.
  const ASN1_OCTET_STRING* ip6 = sk_GENERAL_NAME_value(alt, 3)->d.iPAddress;
  EXPECT_EQ(ASN1_STRING_length(ip6), 16);
  GENERAL_NAMES_free(alt);

  // Compared as a whole and not by one bit, so any further usage in the certificate would fail the
  // test.
  EXPECT_EQ(X509_get_extended_key_usage(cert.get()), static_cast<std::uint32_t>(XKU_SSL_SERVER));
  EXPECT_EQ(X509_get_signature_nid(cert.get()), NID_ecdsa_with_SHA256);
  EVP_PKEY* key = X509_get0_pubkey(cert.get());
  char curve[32] = {};
  EVP_PKEY_get_group_name(key, curve, sizeof curve, nullptr);
  EXPECT_STREQ(curve, "prime256v1");
  // Verifying with the certificate's own public key proves that the matching private key signed
  // it.
  EXPECT_EQ(X509_verify(cert.get(), key), 1);
  // The serial number reads as positive.
  const ASN1_INTEGER* serial = X509_get0_serialNumber(cert.get());
  // OpenSSL would report a negative number as V_ASN1_NEG_INTEGER.
  EXPECT_EQ(ASN1_STRING_type(serial), V_ASN1_INTEGER);

  // Far dates are GeneralizedTime; a name that can't be a DNS entry is refused.
  const auto late = tls::make({"localhost"}, 47482);
  ASSERT_TRUE(late);
  // Day 47482 is 2100-01-01. UTCTime has two digits for the year and in certificates reaches only
  // to 2049, hence the other type.
  EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(parse(late->cert).get())), V_ASN1_GENERALIZEDTIME);
  EXPECT_FALSE(tls::make({"b\xc3\xa4r.example"}, 21915));
}

TEST(Identity, MakesAPrivatePairOnceAndKeepsItsFingerprint) {
  jvr_test::TempDir tmp;
  const fs::path dir = tmp / "data" / "remote";
  const auto first = tls::identity(dir, kNames);
  ASSERT_TRUE(first) << first.error();
  // A SHA-256 digest has 32 bytes: 64 hex digits and 31 colons make 95 characters. The colons
  // stand at 2, 5 and so on up to 92, and the letters are upper case.
  EXPECT_EQ(first->fingerprint.size(), 95u);
  EXPECT_EQ(first->fingerprint, tls::fingerprint(jvr_test::read_file(dir / "cert.der")));
  for (std::size_t i = 2; i < 95; i += 3)
    EXPECT_EQ(first->fingerprint[i], ':');
  EXPECT_EQ(first->fingerprint.find_first_of("abcdef"), std::string::npos);
  // The record's end date is the certificate's own, 800 days from today.
  EXPECT_EQ(jvr_test::read_file(dir / "cert.json"), record(tls::today() + 800, first->fingerprint));

  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  for (const char* name : {"cert.der", "key.der", "cert.json"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }

  // A folder made open before is closed again.
  fs::permissions(dir, fs::perms::all);
  // The second call closes the folder but keeps the pair; a new one would change the fingerprint
  // that users have compared.
  const auto again = tls::identity(dir, kNames);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->fingerprint, first->fingerprint);
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Identity, RenewsWhenTheRecordIsDueDamagedOrAFileIsMissing) {
  const std::int64_t today = tls::today();
  struct Case {
    const char* what;
    std::optional<std::string> record;  // none: the file is removed
    bool drop_key;
    bool kept;
  };
  // The limit is 30 days: with 31 left the pair is kept, with 30 it is renewed. The records
  // written here have no fingerprint, yet two of them keep the pair, so `until` alone decides
  // about a pair that loads.
  const Case cases[] = {
      {"31 days left", "{\"until\":" + std::to_string(today + 31) + "}", false, true},
      {"30 days left", "{\"until\":" + std::to_string(today + 30) + "}", false, false},
      {"past", "{\"until\":" + std::to_string(today - 5) + "}", false, false},
      {"other keys beside until",
       "{\"made\":1,\"until\":" + std::to_string(today + 400) + ",\"x\":[]}", false, true},
      {"no until", std::string("{\"made\":1}"), false, false},
      {"not JSON", std::string("until"), false, false},
      {"no record", std::nullopt, false, false},
      {"no key", "{\"until\":" + std::to_string(today + 400) + "}", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_test::TempDir tmp;
    const fs::path dir = tmp / "remote";
    const auto made = tls::identity(dir, kNames);
    ASSERT_TRUE(made);
    if (c.record)
      write(dir / "cert.json", *c.record);
    else
      fs::remove(dir / "cert.json");
    if (c.drop_key) fs::remove(dir / "key.der");

    const auto next = tls::identity(dir, kNames);
    ASSERT_TRUE(next) << next.error();
    // Works in both directions: a pair that should stay must not change, and one that is due must
    // not survive.
    EXPECT_EQ(next->fingerprint == made->fingerprint, c.kept);
    if (!c.kept) {
      // After a renewal the record is complete again, and a key that was removed is back.
      EXPECT_EQ(jvr_test::read_file(dir / "cert.json"), record(today + 800, next->fingerprint));
      EXPECT_TRUE(fs::exists(dir / "key.der"));
    }
  }
}

// A replaced pair is told with the fingerprint the user may have compared: the certificate's
// own while it reads, else the one its record kept; a record of an older version keeps none.
TEST(Identity, TellsTheFingerprintThatWasWhereverOneCanBeRead) {
  const std::int64_t today = tls::today();
  struct Case {
    const char* what;
    bool drop_cert;
    std::optional<std::string> record;  // written over the record; empty: removed; none: kept
    bool told_old;
  };
  // With the certificate gone, the record is the one source left for the old fingerprint. The
  // third case puts a terminal escape sequence in its place; as it lacks the form of a
  // fingerprint, it must not be repeated to the user.
  const Case cases[] = {
      {"no certificate, the record keeps its fingerprint", true, std::nullopt, true},
      {"no certificate, a record of an older version", true,
       "{\"until\":" + std::to_string(today + 400) + "}", false},
      {"no certificate, a record whose fingerprint is no fingerprint", true,
       "{\"until\":" + std::to_string(today + 400) + ",\"fingerprint\":\"\\u001b[2J\"}", false},
      {"no record", false, std::string(), true},
      {"a damaged record", false, std::string("{\"until\":"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_test::TempDir tmp;
    const fs::path dir = tmp / "remote";
    const auto made = tls::identity(dir, kNames);
    ASSERT_TRUE(made);
    if (c.drop_cert) fs::remove(dir / "cert.der");
    if (c.record && c.record->empty()) {
      fs::remove(dir / "cert.json");
    } else if (c.record) {
      write(dir / "cert.json", *c.record);
    }
    (void)told();

    // The sentences so far were taken just before this, so what told() returns next comes from
    // this renewal alone.
    const auto next = tls::identity(dir, kNames);
    ASSERT_TRUE(next) << next.error();
    EXPECT_NE(next->fingerprint, made->fingerprint);
    const std::string sentences = told();
    EXPECT_NE(sentences.find("The remote control's certificate in " + dir.string() +
                             " could not be used ("),
              std::string::npos)
        << sentences;
    // The two texts part right after "changes", one with a full stop and one with a bracket, so
    // neither can be found inside the other.
    EXPECT_NE(
        sentences.find(c.told_old ? "so its fingerprint changes (it was " + made->fingerprint + ")."
                                  : "so its fingerprint changes."),
        std::string::npos)
        << sentences;
  }
}

// A crash between the writes of a renewal leaves a certificate beside another key.
TEST(Identity, ReplacesAStoredPairThatDoesNotLoad) {
  jvr_test::TempDir tmp;
  const fs::path dir = tmp / "remote";
  const auto made = tls::identity(dir, kNames);
  ASSERT_TRUE(made);
  // Made for the same names and today's date but with a key of its own. The record is still in
  // date and each file reads by itself; only the certificate and the key don't belong together.
  const auto other = tls::make(kNames, tls::today());
  ASSERT_TRUE(other);
  write(dir / "cert.der", other->cert);

  const auto next = tls::identity(dir, kNames);
  ASSERT_TRUE(next) << next.error();
  EXPECT_NE(next->fingerprint, made->fingerprint);
  // The new pair is neither the first one nor the certificate put in its place, so nothing of the
  // mismatched pair is used again.
  EXPECT_NE(next->fingerprint, tls::fingerprint(other->cert));
  EXPECT_EQ(next->fingerprint, tls::fingerprint(jvr_test::read_file(dir / "cert.der")));
  // The replacement loads at the next start as it is.
  const auto after = tls::identity(dir, kNames);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->fingerprint, next->fingerprint);
}

TEST(Identity, AFolderThatCannotBeMadeIsTheSystemsSentence) {
  jvr_test::TempDir tmp;
  // A plain file stands where a parent folder is needed, so making the folder fails for any user,
  // even one whom permissions would not stop.
  write(tmp / "file", "x");
  const auto made = tls::identity(tmp / "file" / "remote", kNames);
  ASSERT_FALSE(made);
  // The caller gets the failure as a text and not as an exception, and that text must not be
  // empty.
  EXPECT_FALSE(made.error().empty());
}

}  // namespace
