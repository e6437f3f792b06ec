/*
 * Sets up OpenSSL for checked TLS connections. client_config builds the shared context with the
 * system's roots and the extra ones, expect_server ties one connection to the name it must prove,
 * and refusal explains a failed check afterwards. expect_server has to run before the handshake,
 * since it sets what the handshake checks.
 */
#include "jvr_engine/tls/client_config.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "jvr_engine/tls/roots.hpp"
#include "ossl.hpp"

namespace jvr_engine::tls {
namespace {

bool is_ip_address(const std::string& text) {
  in6_addr v6{};
  in_addr v4{};
  return ::inet_pton(AF_INET, text.c_str(), &v4) == 1 ||
         ::inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

}  // namespace

std::optional<Refusal> ClientConfig::refusal(const ssl_st* ssl) const {
  // No failure text is at hand here, so the verify result alone decides; X509_V_OK gives no
  // refusal.
  return tls::refusal(SSL_get_verify_result(ssl), {}, trusts_any_);
}

std::expected<ClientConfig, TlsError> client_config(
    std::span<const std::vector<std::uint8_t>> extra_roots) {
  // Entries left by earlier calls on this thread would otherwise be reported as the cause of a
  // failure here.
  ERR_clear_error();
  std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx) return std::unexpected(TlsError{ossl::take_error("no TLS context")});
  if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION) != 1) {
    return std::unexpected(TlsError{ossl::take_error("TLS versions refused")});
  }
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // The system's store, as SSL_CERT_FILE and SSL_CERT_DIR name it; places that do not exist are
  // skipped silently.
  if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) {
    return std::unexpected(TlsError{ossl::take_error("the system's certificates cannot be used")});
  }
  // The context keeps owning the store. Adding a certificate takes a reference of its own, so
  // `cert` may be freed after each round.
  X509_STORE* store = SSL_CTX_get_cert_store(ctx.get());
  for (const auto& der : extra_roots) {
    auto cert = ossl::read_der(der);
    if (!cert) return std::unexpected(cert.error());
    if (X509_STORE_add_cert(store, cert->get()) != 1) {
      return std::unexpected(TlsError{ossl::take_error("the certificate cannot be trusted")});
    }
  }
  // Extra roots settle the answer, so the system's store is then not read for it.
  const bool trusts_any = !extra_roots.empty() || system_has_roots();
  return ClientConfig(std::move(ctx), trusts_any);
}

std::expected<void, TlsError> expect_server(ssl_st* ssl, std::string_view server_name) {
  const std::string name(server_name);
  if (name.empty()) return std::unexpected(TlsError{"no server name to check"});
  ERR_clear_error();
  if (is_ip_address(name)) {
    // Addresses are never sent as SNI.
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str()) != 1) {
      return std::unexpected(TlsError{ossl::take_error("the address cannot be checked")});
    }
    return {};
  }
  SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // The first call sends the name, the second has it checked against the certificate; one doesn't
  // imply the other.
  if (SSL_set_tlsext_host_name(ssl, name.c_str()) != 1 || SSL_set1_host(ssl, name.c_str()) != 1) {
    return std::unexpected(TlsError{ossl::take_error("the name cannot be checked")});
  }
  return {};
}

}  // namespace jvr_engine::tls
