/*
 * Builds a throwaway certificate authority with OpenSSL and issues leaf certificates from it,
 * including deliberately expired, not yet valid or self-signed ones. The constructor makes the CA
 * key and a self-signed certificate and keeps both in memory; leaf() signs with them later. Both
 * paths run through make_cert() and then save(), which writes PEM files to the folder and returns
 * their paths with the DER bytes. Any OpenSSL failure goes through fail() and reaches the caller
 * as an exception.
 */
#include "jvr_test/tls_ca.hpp"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <utility>

#include "jvr_test/temp_dir.hpp"

namespace jvr_test {
namespace {

// One deleter with an overload per OpenSSL type, so each smart pointer below picks its matching
// free function by argument type.
struct Free {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(X509* cert) const { X509_free(cert); }
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
  void operator()(X509_EXTENSION* ext) const { X509_EXTENSION_free(ext); }
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using CertPtr = std::unique_ptr<X509, Free>;
using NamePtr = std::unique_ptr<X509_NAME, Free>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Free>;
using BioPtr = std::unique_ptr<BIO, Free>;

constexpr long kDay = 24 * 60 * 60;

// Reports the earliest queued OpenSSL error, then empties the queue so a later failure does not
// pick up leftovers from this one.
[[noreturn]] void fail(const std::string& what) {
  char reason[256] = "no details";
  if (unsigned long code = ERR_get_error(); code != 0)
    ERR_error_string_n(code, reason, sizeof reason);
  ERR_clear_error();
  throw std::runtime_error("test CA: " + what + ": " + reason);
}

KeyPtr new_key() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", const_cast<char*>("P-256")));
  if (!key) fail("making a key");
  return key;
}

NamePtr name_of(std::string_view common_name) {
  NamePtr name(X509_NAME_new());
  // OpenSSL gets length -1 and measures the text itself, so it needs a NUL-terminated copy; a
  // string_view does not promise one.
  const std::string cn(common_name);
  if (!name || X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                          -1, 0) != 1) {
    fail("naming " + cn);
  }
  return name;
}

struct Extension {
  int nid;
  std::string value;
};

// `issuer` null: the certificate signs itself with `signer`, which is then its own key.
CertPtr make_cert(EVP_PKEY* key, const X509_NAME* subject, X509* issuer, EVP_PKEY* signer,
                  long not_before, long not_after, const std::vector<Extension>& extensions) {
  CertPtr cert(X509_new());
  if (!cert) fail("making a certificate");
  std::uint64_t serial = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) != 1) fail("serial");
  serial >>= 1;  // stays positive
  // X509_gmtime_adj takes seconds relative to now, so a negative not_before lies in the past. The
  // public key must be set before the extensions below, because the "hash" key identifier is
  // computed from it.
  if (X509_set_version(cert.get(), X509_VERSION_3) != 1 ||
      ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial) != 1 ||
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), not_before) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), not_after) == nullptr ||
      X509_set_subject_name(cert.get(), subject) != 1 ||
      X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject) != 1 ||
      X509_set_pubkey(cert.get(), key) != 1) {
    fail("filling a certificate");
  }
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The authority key identifier is read from the issuer's certificate. For a self-signed one that
  // is the certificate being built, so its subject key identifier has to come earlier in the list
  // than the authority one.
  X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& e : extensions) {
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, e.nid, e.value.c_str()));
    // X509_add_ext stores a copy, so ext still owns and frees its own object.
    if (!ext || X509_add_ext(cert.get(), ext.get(), -1) != 1) fail("extension " + e.value);
  }
  // Signing comes last because the signature covers every field and extension set above.
  if (X509_sign(cert.get(), signer, EVP_sha256()) == 0) fail("signing");
  return cert;
}

template <class Write>
std::string pem(Write write) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) fail("writing PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // data points into the BIO's own buffer, so the bytes are copied out before bio is freed on
  // return.
  return std::string(data, static_cast<std::size_t>(size));
}

// Writes stem.pem and stem.key into the folder, the key without encryption. Using a stem again
// overwrites the earlier pair.
Issued save(const std::filesystem::path& folder, std::string_view stem, X509* cert, EVP_PKEY* key) {
  Issued issued;
  issued.cert = folder / (std::string(stem) + ".pem");
  issued.key = folder / (std::string(stem) + ".key");
  write_file(issued.cert, pem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert); }));
  write_file(issued.key, pem([&](BIO* bio) {
               return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
             }));
  // The first call only measures the encoding; the second writes it. i2d_X509 moves the pointer it
  // is given past the written bytes, hence the separate out variable.
  const int size = i2d_X509(cert, nullptr);
  if (size <= 0) fail("writing DER");
  issued.der.resize(static_cast<std::size_t>(size));
  unsigned char* out = issued.der.data();
  i2d_X509(cert, &out);
  return issued;
}

}  // namespace

struct TestCa::Keys {
  KeyPtr key;
  CertPtr cert;
};

TestCa::TestCa(const std::filesystem::path& folder, std::string_view stem,
               std::string_view common_name)
    : folder_(folder), keys_(std::make_unique<Keys>()) {
  keys_->key = new_key();
  const NamePtr name = name_of(common_name);
  // The start is set a day back, so the certificate is already valid when it is first used.
  keys_->cert =
      make_cert(keys_->key.get(), name.get(), nullptr, keys_->key.get(), -kDay, 365 * kDay,
                {{NID_basic_constraints, "critical,CA:TRUE"},
                 {NID_key_usage, "critical,keyCertSign,cRLSign"},
                 {NID_subject_key_identifier, "hash"},
                 {NID_authority_key_identifier, "keyid:always"}});
  own_ = save(folder_, stem, keys_->cert.get(), keys_->key.get());
}

// Defaulted here, where Keys is a complete type, as the unique_ptr needs in order to delete it.
TestCa::~TestCa() = default;

// Makes a fresh key on each call and leaves the CA unchanged. The default validity runs from a day
// ago to 30 days ahead; Expired ends a day ago, and NotYetValid starts a day ahead but keeps the
// same end.
Issued TestCa::leaf(std::string_view stem, const LeafOptions& options) const {
  long not_before = -kDay;
  long not_after = 30 * kDay;
  if (options.validity == Validity::Expired) {
    not_before = -30 * kDay;
    not_after = -kDay;
  } else if (options.validity == Validity::NotYetValid) {
    not_before = kDay;
  }

  std::string alt_names;
  for (const auto& dns : options.dns_names)
    alt_names += (alt_names.empty() ? "DNS:" : ",DNS:") + dns;
  for (const auto& ip : options.ip_addresses)
    alt_names += (alt_names.empty() ? "IP:" : ",IP:") + ip;
  std::string common_name = "JVR test server";
  if (!options.dns_names.empty()) {
    common_name = options.dns_names.front();
  } else if (!options.ip_addresses.empty()) {
    common_name = options.ip_addresses.front();
  }

  std::vector<Extension> extensions = {
      {NID_basic_constraints, "critical,CA:FALSE"},
      {NID_key_usage, "critical,digitalSignature"},
      {NID_ext_key_usage, options.for_servers ? "serverAuth" : "clientAuth"},
      {NID_subject_key_identifier, "hash"},
      {NID_authority_key_identifier, "keyid:always"},
  };
  // With no names or addresses the extension is left out altogether instead of being added with an
  // empty value.
  if (!alt_names.empty()) extensions.push_back({NID_subject_alt_name, alt_names});

  KeyPtr key = new_key();
  const NamePtr name = name_of(common_name);
  // A self-signed leaf has its own name as issuer and its own key as signer, so it does not chain
  // to this CA.
  CertPtr cert =
      options.self_signed
          ? make_cert(key.get(), name.get(), nullptr, key.get(), not_before, not_after, extensions)
          : make_cert(key.get(), name.get(), keys_->cert.get(), keys_->key.get(), not_before,
                      not_after, extensions);
  return save(folder_, stem, cert.get(), key.get());
}

}  // namespace jvr_test
