/*
 * Wraps OpenSSL's error queue and its DER reader so that failures come back as values.
 */
#include "ossl.hpp"

#include <openssl/err.h>

namespace jvr_engine::tls::ossl {

std::string take_error(std::string_view fallback) {
  const unsigned long code = ERR_get_error();
  // The later entries go too, so that the next failure isn't blamed on them.
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

std::expected<X509Ptr, TlsError> read_der(std::span<const std::uint8_t> der) {
  ERR_clear_error();
  const unsigned char* next = der.data();
  X509Ptr cert(d2i_X509(nullptr, &next, static_cast<long>(der.size())));
  if (!cert) return std::unexpected(TlsError{take_error("the certificate cannot be read")});
  // d2i_X509 moves `next` past what it read, so any distance from the end means leftover bytes.
  if (next != der.data() + der.size()) {
    return std::unexpected(TlsError{"the certificate is followed by other data"});
  }
  return cert;
}

}  // namespace jvr_engine::tls::ossl
