/*
 * Gathers the trusted roots in the forms an HTTP client can be given: extra certificates as PEM
 * text, the system's as a file and a folder list. A place is passed on only if a root was found
 * there, and trusts_any tells whether there is any root at all.
 */
#include "jvr_engine/tls/http_trust.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <memory>

#include "jvr_engine/tls/roots.hpp"
#include "ossl.hpp"

namespace jvr_engine::tls {
namespace {

std::expected<std::string, TlsError> to_pem(std::span<const std::vector<std::uint8_t>> ders) {
  ossl::BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) return std::unexpected(TlsError{ossl::take_error("no memory for certificates")});
  // One unreadable certificate fails the whole list. An empty list gives empty text.
  for (const auto& der : ders) {
    auto cert = ossl::read_der(der);
    if (!cert) return std::unexpected(cert.error());
    if (PEM_write_bio_X509(bio.get(), cert->get()) != 1) {
      return std::unexpected(TlsError{ossl::take_error("the certificate cannot be written")});
    }
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The bytes belong to the BIO, so they are copied before it is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

std::expected<HttpTrust, TlsError> http_trust(
    std::span<const std::vector<std::uint8_t>> extra_roots) {
  HttpTrust trust;
  auto pem = to_pem(extra_roots);
  if (!pem) return std::unexpected(pem.error());
  trust.extra_pem = std::move(*pem);
  const SystemStore store = system_store();
  if (store.file_has_roots) trust.ca_file = store.file;
  if (store.dirs_have_roots) {
    // The folders are joined as OpenSSL lists them: "/a" and "/b" become "/a:/b".
    std::string joined;
    for (const auto& dir : store.dirs)
      joined += (joined.empty() ? "" : ":") + dir.string();
    trust.ca_path = std::move(joined);
  }
  trust.trusts_any = store.file_has_roots || store.dirs_have_roots || !extra_roots.empty();
  return trust;
}

}  // namespace jvr_engine::tls
