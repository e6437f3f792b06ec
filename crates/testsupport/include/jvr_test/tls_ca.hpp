#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_test {

// When a certificate is valid, as seen from the moment it is made.
enum class Validity : std::uint8_t {
  Valid,        // since yesterday, for 30 days
  Expired,      // ended yesterday
  NotYetValid,  // starts tomorrow
};

// What a server certificate says of itself.
struct LeafOptions {
  std::vector<std::string> dns_names;     // subjectAltName DNS entries; the first is also the CN
  std::vector<std::string> ip_addresses;  // subjectAltName IP entries, as text
  Validity validity = Validity::Valid;
  bool self_signed = false;  // signed by its own key instead of the CA's
  bool for_servers = true;   // false: extended key usage for TLS clients only
};

// A certificate and its private key, written as PEM files.
struct Issued {
  std::filesystem::path cert;     // the certificate (PEM)
  std::filesystem::path key;      // its unencrypted private key (PEM)
  std::vector<std::uint8_t> der;  // the certificate (DER)
};

// A certificate authority for tests: a fresh key and self-signed CA certificate, and the server
// certificates it signs. Keys are P-256, so making them is quick. Throws on OpenSSL failures.
class TestCa {
 public:
  // Writes "<stem>.pem" (the CA certificate) and "<stem>.key" into the folder.
  explicit TestCa(const std::filesystem::path& folder, std::string_view stem = "ca",
                  std::string_view common_name = "JVR Test CA");
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // The CA certificate: trust it through SSL_CERT_FILE or as an extra root.
  const Issued& cert() const { return own_; }

  // A server certificate with a new key, written as "<stem>.pem" and "<stem>.key" in the CA's
  // folder.
  Issued leaf(std::string_view stem, const LeafOptions& options) const;

 private:
  struct Keys;
  std::filesystem::path folder_;
  std::unique_ptr<Keys> keys_;
  Issued own_;
};

}  // namespace jvr_test
