#pragma once
// The server's self-signed identity: the certificate and key kept in its folder, renewed
// before they expire, and the TLS configuration made of them.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace asio::ssl {
class context;
}

namespace jvr_remote::tls {

// Days a new certificate is valid from today on.
inline constexpr std::int64_t kValidDays = 800;
// A stored certificate with fewer days left than this is replaced.
inline constexpr std::int64_t kRenewBefore = 31;

struct Civil {
  std::int32_t year = 1970;
  unsigned month = 1;
  unsigned day = 1;
  bool operator==(const Civil&) const = default;
};

// Whole days since 1970-01-01 UTC; 0 before then.
std::int64_t today();
// The proleptic Gregorian date of a day number.
Civil civil(std::int64_t day);

// The record "cert.json" holds: the day the certificate stops being valid, and its
// fingerprint, which tells the user what changed when the certificate itself is lost.
struct Made {
  std::int64_t until = 0;
  std::optional<std::string> fingerprint;  // none in a record of an older version
};
std::string write_made(const Made& made);
std::expected<Made, std::string> read_made(std::string_view text);

// A new key pair and its certificate for the names (IP literals become IP entries, the rest
// DNS names), valid from yesterday on: the certificate's DER and the key's PKCS#8 DER.
struct Pair {
  std::string cert;
  std::string key;
};
std::expected<Pair, std::string> make(const std::vector<std::string>& names, std::int64_t today);

struct Identity {
  std::shared_ptr<asio::ssl::context> context;  // shared by every connection, never changed
  std::string fingerprint;  // SHA-256 of the certificate: 32 upper-case pairs joined by ":"
};

// Loads the stored pair, or makes and stores a new one when there is none, it is due for
// renewal or it does not load; what stands in the place of one of its files (a FIFO, a folder,
// a device, a link) is set aside first. A replaced pair is told with the fingerprint it had.
// Blocking.
std::expected<Identity, std::string> identity(const std::filesystem::path& folder,
                                              const std::vector<std::string>& names);

// The fingerprint text of certificate bytes.
std::string fingerprint(std::string_view der);

}  // namespace jvr_remote::tls
