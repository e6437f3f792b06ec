#include "jvr_engine/tls/roots.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ossl.hpp"

namespace jvr_engine::tls {
namespace {

struct Places {
  std::string file;
  std::string dirs;
  bool operator==(const Places&) const = default;
};

struct Found {
  Places places;
  SystemStore store;
};

// The process-wide answer, kept for the places it was read from.
std::mutex found_lock;
std::optional<Found> found;

// OpenSSL reads the variables with its setuid-safe getenv; so does this.
Places places_now() {
  const char* file = ::secure_getenv(X509_get_default_cert_file_env());
  const char* dirs = ::secure_getenv(X509_get_default_cert_dir_env());
  return {file ? file : X509_get_default_cert_file(), dirs ? dirs : X509_get_default_cert_dir()};
}

// Whether OpenSSL's file lookup would find a root: its first certificate block (plain, X509 or
// trusted) decodes. Only that one is decoded, since the bundle (well over a hundred
// certificates) is decoded again by OpenSSL itself on the first TLS request.
bool holds_certificate(const std::filesystem::path& file) {
  ossl::BioPtr bio(BIO_new_file(file.c_str(), "r"));
  if (!bio) {
    ERR_clear_error();
    return false;
  }
  X509* first = PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr);
  ERR_clear_error();
  X509_free(first);
  return first != nullptr;
}

// OpenSSL's folder lookup only opens files named by subject hash: eight lower-case hex digits, a
// dot and a number.
bool hashed_name(std::string_view name) {
  const auto dot = name.find('.');
  if (dot != 8 || dot + 1 == name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (i < 8 && !std::isdigit(c) && (c < 'a' || c > 'f')) return false;
    if (i > 8 && !std::isdigit(c)) return false;
  }
  return true;
}

bool folder_holds_certificate(const std::filesystem::path& dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (hashed_name(it->path().filename().native()) && holds_certificate(it->path())) return true;
  }
  return false;
}

SystemStore read_store(const Places& places) {
  SystemStore store;
  store.file = places.file;
  store.file_has_roots = !places.file.empty() && holds_certificate(store.file);
  std::string_view rest = places.dirs;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const auto dir = rest.substr(0, colon);
    if (!dir.empty()) {
      store.dirs.emplace_back(dir);
      if (!store.dirs_have_roots)
        store.dirs_have_roots = folder_holds_certificate(store.dirs.back());
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return store;
}

}  // namespace

SystemStore system_store() {
  const Places places = places_now();
  {
    std::lock_guard lock(found_lock);
    if (found && found->places == places) return found->store;
  }
  // Read outside the lock: two first callers may both read, and get the same answer.
  SystemStore store = read_store(places);
  std::lock_guard lock(found_lock);
  found = Found{places, store};
  return store;
}

bool system_has_roots() {
  const SystemStore store = system_store();
  return store.file_has_roots || store.dirs_have_roots;
}

}  // namespace jvr_engine::tls
