#pragma once
// The few OpenSSL helpers the TLS set-up shares. Private to the tls module.

#include <openssl/bio.h>
#include <openssl/x509.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "jvr_engine/tls/client_config.hpp"

namespace jvr_engine::tls::ossl {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Empties OpenSSL's error queue of this thread and words its oldest entry; `fallback` when the
// queue held none.
std::string take_error(std::string_view fallback);

// One certificate in DER form; trailing bytes are refused.
std::expected<X509Ptr, TlsError> read_der(std::span<const std::uint8_t> der);

}  // namespace jvr_engine::tls::ossl
