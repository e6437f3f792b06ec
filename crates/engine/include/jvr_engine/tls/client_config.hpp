#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/tls/refusal.hpp"

// OpenSSL's SSL_CTX and SSL, kept opaque here.
struct ssl_ctx_st;
struct ssl_st;

namespace jvr_engine::tls {

// A failure of the TLS library, in its own words.
struct TlsError {
  std::string text;
  bool operator==(const TlsError&) const = default;
};

// The TLS client settings of every FTPS connection and of DNS over TLS and over HTTPS: TLS 1.2
// and 1.3, no client certificate, the server's certificate checked against the system's store
// and any extra roots. Copies share one OpenSSL context, usable from any thread.
class ClientConfig {
 public:
  // The OpenSSL context, for SSL_new or an Asio ssl::context (up-ref it to hand it over); it
  // lives as long as the last copy of this config.
  ssl_ctx_st* native() const { return ctx_.get(); }
  // Whether any root certificate is trusted: the system's store holds one, or extra roots were
  // added.
  bool trusts_any() const { return trusts_any_; }
  // After a failed handshake on a connection of this config: why the server's certificate was
  // refused, none when it was not.
  std::optional<Refusal> refusal(const ssl_st* ssl) const;

 private:
  friend std::expected<ClientConfig, TlsError> client_config(
      std::span<const std::vector<std::uint8_t>> extra_roots);
  ClientConfig(std::shared_ptr<ssl_ctx_st> ctx, bool trusts_any)
      : ctx_(std::move(ctx)), trusts_any_(trusts_any) {}

  std::shared_ptr<ssl_ctx_st> ctx_;
  bool trusts_any_ = false;
};

// The settings, trusting `extra_roots` (DER certificates) besides the system's store. A
// certificate that cannot be added fails the call with OpenSSL's error.
std::expected<ClientConfig, TlsError> client_config(
    std::span<const std::vector<std::uint8_t>> extra_roots);

// Names the server one connection must prove to be, before its handshake: a host name is sent as
// SNI and checked against the certificate's names (no partial wildcards); an IP address is
// checked against the certificate's IP entries.
std::expected<void, TlsError> expect_server(ssl_st* ssl, std::string_view server_name);

}  // namespace jvr_engine::tls
