// The stored certificate and key: reused until close to expiry, replaced when they do not load.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <asio/ssl/context.hpp>
#include <chrono>

#include "jvr_remote/tls.hpp"
#include "kiln_atomic/private_write.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_os/regular_file.hpp"
#include "openssl_error.hpp"

namespace jvr_remote::tls {
namespace {

namespace fs = std::filesystem;

constexpr char kUntil[] = "until";
constexpr char kFingerprint[] = "fingerprint";
constexpr const char* kFiles[] = {"cert.der", "key.der", "cert.json"};

// A certificate and its key are a few kilobytes. The files are never read through a link: a
// link could hand the server any key, or take the new one anywhere.
kiln_os::IoResult<std::string> read_whole(const fs::path& path) {
  return kiln_os::read_regular(path, std::size_t{1} << 20, kiln_os::Links::refuse);
}

// What stands in the place of one of the files (a FIFO, a folder, a device, a link) is moved
// aside, so that a new identity can be stored; why the stored one cannot be used, when it was.
std::optional<std::string> set_aside_strays(const fs::path& folder) {
  std::optional<std::string> why;
  for (const char* name : kFiles) {
    const fs::path path = folder / name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    if (kiln_os::set_aside(path, kiln_os::Links::refuse) && !why)
      why = std::string(name) + " was " + kiln_os::what_is(st.st_mode) + ", not a file";
  }
  return why;
}

// 32 upper-case hexadecimal pairs joined by ":".
bool is_fingerprint(std::string_view text) {
  if (text.size() != 95) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i % 3 == 2 ? c != ':' : !hex) return false;
  }
  return true;
}

bool is_link(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// TLS 1.2 and 1.3, the one certificate, no client certificates and no ALPN.
std::expected<std::shared_ptr<asio::ssl::context>, std::string> server_context(const Pair& pair) {
  ERR_clear_error();
  auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  SSL_CTX* raw = context->native_handle();
  if (!SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION) ||
      !SSL_CTX_set_max_proto_version(raw, TLS1_3_VERSION)) {
    return std::unexpected(openssl_error("the TLS versions could not be set"));
  }
  SSL_CTX_set_options(raw, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  const auto* cert = reinterpret_cast<const unsigned char*>(pair.cert.data());
  if (SSL_CTX_use_certificate_ASN1(raw, static_cast<int>(pair.cert.size()), cert) != 1) {
    return std::unexpected(openssl_error("the certificate does not load"));
  }
  const auto* key_bytes = reinterpret_cast<const unsigned char*>(pair.key.data());
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &key_bytes, static_cast<long>(pair.key.size()));
  if (!key) return std::unexpected(openssl_error("the private key does not load"));
  const int used = SSL_CTX_use_PrivateKey(raw, key);
  EVP_PKEY_free(key);
  if (used != 1 || SSL_CTX_check_private_key(raw) != 1) {
    return std::unexpected(openssl_error("the private key does not belong to the certificate"));
  }
  return context;
}

std::expected<void, std::string> store(const fs::path& folder, const Pair& pair, Made made) {
  const std::pair<const char*, std::string> files[] = {
      {kFiles[0], pair.cert}, {kFiles[1], pair.key}, {kFiles[2], write_made(made)}};
  for (const auto& [name, bytes] : files) {
    // The writer follows links; a link that could not be set aside is not written through.
    if (is_link(folder / name)) {
      return std::unexpected("cannot save " + (folder / name).string() +
                             ": it is a link, not a file");
    }
    if (auto written = kiln_atomic::private_write(folder / name, bytes); !written) {
      return std::unexpected(written.error().message);
    }
  }
  return {};
}

// What the folder holds: the pair to use again, or nothing (a first start, a pair near its
// end), or why the stored pair cannot be used, with the fingerprint it had wherever one can
// still be read: the certificate's own, else the one its record kept.
struct Stored {
  std::optional<Pair> pair;
  std::optional<std::string> fault;
  std::optional<std::string> old_fingerprint;
};

Stored stored(const fs::path& folder) {
  const auto unreadable = [](const char* name, const kiln_os::IoError& error) {
    return std::string(name) + " could not be read (" + error.message + ")";
  };
  const auto missing = [](const auto& read) {
    return !read && read.error().is(std::errc::no_such_file_or_directory);
  };
  const std::optional<std::string> aside = set_aside_strays(folder);
  auto cert = read_whole(folder / "cert.der");
  const auto record = read_whole(folder / "cert.json");
  const std::expected<Made, std::string> made =
      record ? read_made(*record) : std::unexpected(std::string("unread"));
  std::optional<std::string> old;
  if (cert) {
    old = fingerprint(*cert);
  } else if (made && made->fingerprint) {
    old = made->fingerprint;
  }
  const auto fault = [&](std::string why) { return Stored{std::nullopt, std::move(why), old}; };

  if (aside) return fault(*aside);
  if (missing(record)) {
    if (missing(cert)) return {};
    if (!cert) return fault(unreadable("cert.der", cert.error()));
    return fault("cert.json is missing");
  }
  if (!record) return fault(unreadable("cert.json", record.error()));
  if (!made) return fault("cert.json is damaged (" + made.error() + ")");
  if (made->until - today() < kRenewBefore) return {};
  if (!cert) return fault(unreadable("cert.der", cert.error()));
  auto key = read_whole(folder / "key.der");
  if (!key) return fault(unreadable("key.der", key.error()));
  return {Pair{std::move(*cert), std::move(*key)}, std::nullopt, std::nullopt};
}

// The fingerprint the user compared has changed: that is told (on the terminal, in the log and
// in the window), never done silently, once the new identity is stored.
void tell_new_identity(const fs::path& folder, const std::string& why,
                       const std::optional<std::string>& old_fingerprint) {
  std::string sentence = "The remote control's certificate in " + folder.string() +
                         " could not be used (" + why +
                         "); a new one is made, so its fingerprint changes";
  sentence += old_fingerprint ? " (it was " + *old_fingerprint + ")." : ".";
  // Told under the folder: a file set aside has its own sentence.
  kiln_os::tell_about(folder, std::move(sentence));
}

}  // namespace

std::int64_t today() {
  using namespace std::chrono;
  const auto days = floor<std::chrono::days>(system_clock::now()).time_since_epoch().count();
  return days < 0 ? 0 : days;
}

Civil civil(std::int64_t day) {
  // Days from 0000-03-01, in eras of 400 years so that leap days fall at the ends of years.
  const std::int64_t z = day + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Civil{static_cast<std::int32_t>(y), m, d};
}

std::string write_made(const Made& made) {
  std::string out = std::string("{\"") + kUntil + "\":" + std::to_string(made.until);
  // A fingerprint holds nothing that needs escaping.
  if (made.fingerprint)
    out += std::string(",\"") + kFingerprint + "\":\"" + *made.fingerprint + "\"";
  return out + "}";
}

std::expected<Made, std::string> read_made(std::string_view text) {
  auto value = kiln_json::parse(text, kiln_json::Shape::only({{kUntil, kiln_json::Shape{}},
                                                              {kFingerprint, kiln_json::Shape{}}}));
  if (!value) return std::unexpected(value.error());
  if (!value->is_object()) return std::unexpected("not an object");
  const auto until = value->find(kUntil);
  if (until == value->end()) return std::unexpected("missing field `until`");
  auto number = kiln_json::as_i64(*until);
  if (!number) return std::unexpected(number.error());
  Made made{*number, std::nullopt};
  // Only told, never trusted: a value of another form is passed over.
  if (const auto print = value->find(kFingerprint); print != value->end()) {
    auto print_text = kiln_json::as_text(*print);
    if (print_text && is_fingerprint(*print_text)) made.fingerprint = std::move(*print_text);
  }
  return made;
}

std::expected<Identity, std::string> identity(const fs::path& folder,
                                              const std::vector<std::string>& names) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The folder holds the private key: its owner's alone, also when it was made before.
  if (!ec) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) return std::unexpected(ec.message());

  Stored found = stored(folder);
  if (found.pair) {
    auto context = server_context(*found.pair);
    if (context) return Identity{std::move(*context), fingerprint(found.pair->cert)};
    // A crash between the writes of a renewal leaves a certificate beside another key.
    found.fault = "it does not load: " + context.error();
    found.old_fingerprint = fingerprint(found.pair->cert);
  }
  const std::int64_t day = today();
  auto pair = make(names, day);
  if (!pair) return std::unexpected(pair.error());
  const std::string print = fingerprint(pair->cert);
  if (auto written = store(folder, *pair, Made{day + kValidDays, print}); !written) {
    return std::unexpected(written.error());
  }
  auto context = server_context(*pair);
  if (!context) return std::unexpected(context.error());
  if (found.fault) tell_new_identity(folder, *found.fault, found.old_fingerprint);
  return Identity{std::move(*context), print};
}

}  // namespace jvr_remote::tls
