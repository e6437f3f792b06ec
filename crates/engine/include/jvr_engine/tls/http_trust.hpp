#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jvr_engine/tls/client_config.hpp"

namespace jvr_engine::tls {

// The trust of client_config, as libcurl takes it. Set every option, even to NULL, since
// libcurl's own defaults do not follow SSL_CERT_FILE and SSL_CERT_DIR:
//   CURLOPT_CAINFO       ca_file, or NULL
//   CURLOPT_CAPATH       ca_path, or NULL
//   CURLOPT_CAINFO_BLOB  extra_pem (CURL_BLOB_COPY), when not empty
struct HttpTrust {
  // The system's file, when it holds a certificate (libcurl fails on one that holds none).
  std::optional<std::filesystem::path> ca_file;
  // The system's folders, ':'-separated, when one of them holds a certificate.
  std::optional<std::string> ca_path;
  // The extra roots as PEM.
  std::string extra_pem;
  // Whether any root is trusted at all; see Refusal.
  bool trusts_any = false;

  bool operator==(const HttpTrust&) const = default;
};

// The trust for libcurl, with `extra_roots` (DER certificates) added; a certificate that cannot
// be read fails the call with OpenSSL's error.
std::expected<HttpTrust, TlsError> http_trust(
    std::span<const std::vector<std::uint8_t>> extra_roots);

}  // namespace jvr_engine::tls
