/*
 * Checks whether a detached OpenPGP signature over some bytes was made by one of the keys in an
 * armored key text. signed_by parses the key block and the signature, then offers each key to
 * verifies until one accepts. verifies matches algorithm, issuer and expiry first, rebuilds the
 * digest the signer hashed, and hands it to the RSA or Ed25519 check through OpenSSL. A parse
 * failure, an unsupported algorithm and an OpenSSL error give the same false as a wrong signature.
 */
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "jvr_tools/openpgp.hpp"

namespace jvr_tools {
namespace {

using openpgp::Bytes;
using openpgp::PublicKey;
using openpgp::Signature;

// These stateless deleters let unique_ptr free each OpenSSL handle on the early returns below,
// with the matching free function for its type.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BuildFree {
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct BnFree {
  void operator()(BIGNUM* p) const { BN_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Maps OpenPGP hash ids to digests. Null stands for an id that is not accepted, and verifies
// refuses the signature on it.
const EVP_MD* hash_of(std::uint8_t algorithm) {
  if (algorithm == 8) return EVP_sha256();
  if (algorithm == 10) return EVP_sha512();
  return nullptr;
}

// Hashes the data, then the signature's hashed part, then a six-byte trailer, in that order,
// because the signer's digest covers the same sequence. The trailer ends with the hashed part's
// length in big-endian form: 29 bytes give 04 FF 00 00 00 1D. An OpenSSL failure returns an empty
// vector.
std::vector<std::uint8_t> signed_digest(const EVP_MD* md, Bytes data, const Signature& sig) {
  const std::uint32_t length = static_cast<std::uint32_t>(sig.hashed_part.size());
  const std::uint8_t trailer[6] = {0x04,
                                   0xFF,
                                   static_cast<std::uint8_t>(length >> 24),
                                   static_cast<std::uint8_t>(length >> 16),
                                   static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length)};
  // Sized for the largest digest OpenSSL can write, then cut to the real size, such as 32 bytes
  // for SHA-256.
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestUpdate(ctx.get(), sig.hashed_part.data(), sig.hashed_part.size()) != 1 ||
      EVP_DigestUpdate(ctx.get(), trailer, sizeof trailer) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) {
    return {};
  }
  digest.resize(size);
  return digest;
}

Pkey rsa_key(const openpgp::Rsa& rsa) {
  std::unique_ptr<BIGNUM, BnFree> n(
      BN_bin2bn(rsa.n.data(), static_cast<int>(rsa.n.size()), nullptr));
  std::unique_ptr<BIGNUM, BnFree> e(
      BN_bin2bn(rsa.e.data(), static_cast<int>(rsa.e.size()), nullptr));
  std::unique_ptr<OSSL_PARAM_BLD, BuildFree> build(OSSL_PARAM_BLD_new());
  if (!n || !e || !build ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
    return nullptr;
  }
  // The builder refers to n and e until this call copies them out, so both must still be alive
  // here.
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(build.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    return nullptr;
  }
  return Pkey(key);
}

bool verify_rsa(const openpgp::Rsa& rsa, const EVP_MD* md, const std::vector<std::uint8_t>& digest,
                const Signature& sig) {
  // Counts the modulus's significant bits: whole bytes after the first, plus the width of the
  // first. 256 bytes starting with 0x80 make 8 * 256 - 8 + 8 = 2048 and pass; starting with 0x7F
  // they make 2047 and are refused.
  const std::size_t bits =
      rsa.n.empty() ? 0
                    : 8 * rsa.n.size() - 8 +
                          static_cast<std::size_t>(std::bit_width(static_cast<unsigned>(rsa.n[0])));
  if (bits < 2048 || bits > 8192) return false;
  // An OpenPGP number drops its leading zero bytes, but OpenSSL expects an RSA signature as long
  // as the modulus, so the zeros are put back.
  const auto s = openpgp::left_pad(sig.mpis[0], rsa.n.size());
  if (!s) return false;
  Pkey key = rsa_key(rsa);
  if (!key) return false;
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  // The digest is already computed, so the plain verify call is used. Naming md lets the PKCS#1
  // check compare the hash identifier too, and the setters work only after the init.
  return ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
         EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
         EVP_PKEY_CTX_set_signature_md(ctx.get(), md) == 1 &&
         EVP_PKEY_verify(ctx.get(), s->data(), s->size(), digest.data(), digest.size()) == 1;
}

bool verify_ed25519(const openpgp::Ed25519& ed, const std::vector<std::uint8_t>& digest,
                    const Signature& sig) {
  // R and S arrive as separate numbers that may have lost leading zeros. Each is brought back to
  // 32 bytes before they are joined into the 64-byte form OpenSSL takes.
  const auto r = openpgp::left_pad(sig.mpis[0], 32);
  const auto s = openpgp::left_pad(sig.mpis[1], 32);
  if (!r || !s) return false;
  std::vector<std::uint8_t> joined = *r;
  joined.insert(joined.end(), s->begin(), s->end());
  Pkey key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, ed.point.data(), ed.point.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 does its own hashing, so no digest type is given, and the OpenPGP digest is passed as
  // the message itself.
  return key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), joined.data(), joined.size(), digest.data(), digest.size()) ==
             1;
}

bool verifies(const PublicKey& key, Bytes data, const Signature& sig) {
  const bool rsa = std::holds_alternative<openpgp::Rsa>(key.material);
  if ((rsa && sig.public_key_algorithm != 1) || (!rsa && sig.public_key_algorithm != 22)) {
    return false;
  }
  // The issuer fields are optional: an absent one rules nothing out, a present one must match this
  // key.
  if (sig.issuer_key_id && *sig.issuer_key_id != key.key_id()) return false;
  if (sig.issuer_fingerprint && *sig.issuer_fingerprint != key.fingerprint) return false;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // The signature's lifetime counts seconds from its creation, zero meaning no end. Created at
  // 1000 with a lifetime of 60, it is refused from 1060 on. The key's expires_at below is an
  // absolute time instead.
  if (sig.expires_after != 0 &&
      now >= static_cast<std::int64_t>(*sig.created) + sig.expires_after) {
    return false;
  }
  if (key.expires_at && now >= *key.expires_at) return false;
  const EVP_MD* md = hash_of(sig.hash_algorithm);
  if (md == nullptr) return false;
  const auto digest = signed_digest(md, data, sig);
  // The signature carries the digest's first two bytes, which turns away a mismatch before the
  // costlier public-key step. The size test also catches the empty result of a failed hash.
  if (digest.size() < 2 || digest[0] != sig.left16[0] || digest[1] != sig.left16[1]) return false;
  if (const auto* r = std::get_if<openpgp::Rsa>(&key.material)) {
    return verify_rsa(*r, md, digest, sig);
  }
  return verify_ed25519(std::get<openpgp::Ed25519>(key.material), digest, sig);
}

}  // namespace

bool signed_by(std::string_view key_text, std::span<const std::uint8_t> data,
               std::span<const std::uint8_t> signature) {
  const Bytes key_bytes(reinterpret_cast<const std::uint8_t*>(key_text.data()), key_text.size());
  const auto block = openpgp::unarmor(key_bytes, openpgp::kPublicKeyLabel);
  if (!block) return false;
  const auto keys = openpgp::public_keys(*block);
  if (!keys) return false;
  const auto sig = openpgp::read_signature(signature);
  if (!sig) return false;
  return std::any_of(keys->begin(), keys->end(),
                     [&](const PublicKey& key) { return verifies(key, data, *sig); });
}

}  // namespace jvr_tools
