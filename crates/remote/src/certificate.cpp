// Making the self-signed certificate field by field with OpenSSL.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "jvr_engine/net/ip.hpp"
#include "jvr_remote/tls.hpp"
#include "openssl_error.hpp"

namespace jvr_remote::tls {
namespace {

// Makes an OpenSSL free function a deleter type, so that each early return in `make` releases what
// was built so far.
template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using NamesPtr = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES, GENERAL_NAMES_free>>;
using UsagePtr =
    std::unique_ptr<EXTENDED_KEY_USAGE, Freer<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>>;
using Pkcs8Ptr =
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, Freer<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;
using SerialPtr = std::unique_ptr<ASN1_INTEGER, Freer<ASN1_INTEGER, ASN1_INTEGER_free>>;
using BigPtr = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;

template <class T, class F>
std::string der_of(const T* object, F encode) {
  // Encoders called without a buffer return just the size needed; an empty result stands for
  // failure.
  const int size = encode(object, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  // The encoder moves this pointer past what it wrote, hence a copy rather than the string's own
  // pointer.
  auto* at = reinterpret_cast<unsigned char*>(out.data());
  encode(object, &at);
  return out;
}

// On success the list owns the entry; on failure everything allocated here has been freed and the
// list is unchanged.
bool add_name(GENERAL_NAMES* names, const std::string& name) {
  GENERAL_NAME* entry = GENERAL_NAME_new();
  if (!entry) return false;
  if (auto ip = jvr_engine::net::IpAddr::parse(name)) {
    ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
    // The entry holds the raw address, 4 or 16 octets, not its text.
    const bool set = ip->v4() ? ASN1_OCTET_STRING_set(octets, ip->v4()->octets.data(), 4)
                              : ASN1_OCTET_STRING_set(octets, ip->v6()->octets.data(), 16);
    if (!set) {
      ASN1_OCTET_STRING_free(octets);
      GENERAL_NAME_free(entry);
      return false;
    }
    // The entry takes over the value, so from here on freeing the entry frees both.
    GENERAL_NAME_set0_value(entry, GEN_IPADD, octets);
  } else {
    ASN1_IA5STRING* dns = ASN1_IA5STRING_new();
    if (!ASN1_STRING_set(dns, name.data(), static_cast<int>(name.size()))) {
      ASN1_IA5STRING_free(dns);
      GENERAL_NAME_free(entry);
      return false;
    }
    GENERAL_NAME_set0_value(entry, GEN_DNS, dns);
  }
  if (!sk_GENERAL_NAME_push(names, entry)) {
    GENERAL_NAME_free(entry);
    return false;
  }
  return true;
}

bool is_ascii(std::string_view name) {
  // Narrower than ASCII: 0x21 to 0x7e, which shuts out spaces and control characters as well. An
  // empty name fails too. Label lengths and DNS syntax are not examined.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) > 0x7e || static_cast<unsigned char>(c) < 0x21) return false;
  }
  return !name.empty();
}

}  // namespace

std::string openssl_error(std::string_view fallback) {
  // Takes the oldest queued error, usually the root cause, and drops the rest so that a later
  // failure does not report them.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

std::expected<Pair, std::string> make(const std::vector<std::string>& names, std::int64_t day) {
  // The error queue belongs to the thread and may hold leftovers from other work, which the
  // messages below would otherwise report.
  ERR_clear_error();
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) return std::unexpected(openssl_error("the key pair could not be made"));
  CertPtr cert(X509_new());
  if (!cert || !X509_set_version(cert.get(), X509_VERSION_3)) {
    return std::unexpected(openssl_error("the certificate could not be made"));
  }

  // The serial is derived from the key, its top bit clear so that it reads as positive.
  const std::string spki = der_of(key.get(), i2d_PUBKEY);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(spki.data()), spki.size(), digest);
  // 20 octets is the most X.509 allows for a serial. With the top bit set, DER would put a zero
  // octet in front and make it 21; 0xFF becomes 0x7F here and the length holds.
  digest[0] &= 0x7f;
  BigPtr number(BN_bin2bn(digest, 20, nullptr));
  SerialPtr serial(number ? BN_to_ASN1_INTEGER(number.get(), nullptr) : nullptr);
  if (!serial || !X509_set_serialNumber(cert.get(), serial.get())) {
    return std::unexpected(openssl_error("the serial number could not be set"));
  }

  // Points into the certificate, which keeps owning it, so it must not be freed. Using the same
  // name as issuer makes the certificate self-signed.
  X509_NAME* subject = X509_get_subject_name(cert.get());
  const auto* cn = reinterpret_cast<const unsigned char*>("Skerry Download Manager");
  if (!X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, cn, -1, -1, 0) ||
      !X509_set_issuer_name(cert.get(), subject)) {
    return std::unexpected(openssl_error("the subject could not be set"));
  }

  // ASN1_TIME_set writes UTCTime for 1950 to 2049 and GeneralizedTime otherwise.
  constexpr std::int64_t kDay = 86400;
  // For day 20000 the range runs from 19999 * 86400 = 1727913600 to 20800 * 86400 = 1797120000.
  // Starting a day early keeps the certificate valid for a device whose clock is somewhat behind.
  if (!ASN1_TIME_set(X509_getm_notBefore(cert.get()), static_cast<time_t>((day - 1) * kDay)) ||
      !ASN1_TIME_set(X509_getm_notAfter(cert.get()),
                     static_cast<time_t>((day + kValidDays) * kDay))) {
    return std::unexpected(openssl_error("the validity could not be set"));
  }
  // The certificate takes its own reference, so `key` stays usable for signing and is still
  // released by its pointer.
  if (!X509_set_pubkey(cert.get(), key.get())) {
    return std::unexpected(openssl_error("the public key could not be set"));
  }

  NamesPtr alt(sk_GENERAL_NAME_new_null());
  for (const auto& name : names) {
    // One unusable name fails the whole certificate rather than being left out. The message is
    // built here because OpenSSL has reported nothing.
    if (!jvr_engine::net::IpAddr::parse(name) && !is_ascii(name)) {
      return std::unexpected("not a DNS name: " + name);
    }
    if (!alt || !add_name(alt.get(), name)) {
      return std::unexpected(openssl_error("the names could not be set"));
    }
  }
  // The list is encoded into the certificate, so `alt` still owns its entries. The 0 marks the
  // extension as not critical.
  if (!X509_add1_ext_i2d(cert.get(), NID_subject_alt_name, alt.get(), 0, X509V3_ADD_REPLACE)) {
    return std::unexpected(openssl_error("the names could not be set"));
  }
  UsagePtr usage(sk_ASN1_OBJECT_new_null());
  // The object comes from OpenSSL's built-in table, and freeing such an object does nothing, so
  // the list may hold it like one of its own.
  if (!usage || !sk_ASN1_OBJECT_push(usage.get(), OBJ_nid2obj(NID_server_auth)) ||
      !X509_add1_ext_i2d(cert.get(), NID_ext_key_usage, usage.get(), 0, X509V3_ADD_REPLACE)) {
    return std::unexpected(openssl_error("the key usage could not be set"));
  }

  // The signature covers every field set above, so this has to stay the last change to the
  // certificate. Success is the signature's length, hence the test for more than 0.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
    return std::unexpected(openssl_error("the certificate could not be signed"));
  }
  // PKCS#8 names the key's algorithm next to the key. This form is not encrypted, so the result
  // has to be kept as private as the key.
  Pkcs8Ptr pkcs8(EVP_PKEY2PKCS8(key.get()));
  if (!pkcs8) return std::unexpected(openssl_error("the key could not be encoded"));
  Pair pair{der_of(cert.get(), i2d_X509), der_of(pkcs8.get(), i2d_PKCS8_PRIV_KEY_INFO)};
  if (pair.cert.empty() || pair.key.empty()) {
    return std::unexpected(openssl_error("the certificate could not be encoded"));
  }
  return pair;
}

std::string fingerprint(std::string_view der) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(der.data()), der.size(), digest);
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < sizeof digest; ++i) {
    // The separator goes before each byte but the first: 32 bytes give 64 digits and 31 colons, 95
    // characters.
    if (i) text += ':';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace jvr_remote::tls
