#pragma once

#include <filesystem>
#include <vector>

namespace jvr_engine::tls {

// The system's store of trusted certificates, where OpenSSL's default verify paths look: the file
// and folders that SSL_CERT_FILE and SSL_CERT_DIR name, else OpenSSL's built-in ones.
struct SystemStore {
  std::filesystem::path file;
  std::vector<std::filesystem::path> dirs;  // SSL_CERT_DIR may name several, ':'-separated
  bool file_has_roots = false;              // the file holds at least one certificate
  bool dirs_have_roots = false;             // a folder holds one under a hashed name ("1a2b3c4d.0")
};

// The store and what it holds. Reading it is done once per place: the answer is kept for the
// process and read again only when SSL_CERT_FILE or SSL_CERT_DIR come to name other places.
SystemStore system_store();

// Whether the system's store can check servers at all: it holds at least one certificate.
bool system_has_roots();

}  // namespace jvr_engine::tls
