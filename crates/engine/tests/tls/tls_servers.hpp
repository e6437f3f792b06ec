#pragma once
// Certificates for the TLS tests and `openssl s_server` presenting them on loopback.

#include <openssl/x509.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_test/tls_ca.hpp"

namespace jvr_engine::tls::testing {

inline std::filesystem::path openssl_program() {
  const char* path = ::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(rest.substr(0, colon)) / "openssl";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  throw std::runtime_error("openssl is not installed");
}

// One server on 127.0.0.1 that answers every TLS client with `cert`, and "GET /" with a status
// page. Its complaints about refused handshakes go to /dev/null.
class SServer {
 public:
  // `extra`: more s_server arguments, such as the protocol versions it takes.
  explicit SServer(const jvr_test::Issued& cert, const std::vector<std::string>& extra = {})
      : port_(jvr_test::free_loopback_port()), child_("/bin/sh", arguments(cert, extra)) {
    // It prints ACCEPT once it listens.
    while (auto line = child_.read_line(std::chrono::seconds(10))) {
      if (*line == "ACCEPT") return;
    }
    throw std::runtime_error("openssl s_server did not start");
  }

  std::uint16_t port() const { return port_; }

 private:
  std::vector<std::string> arguments(const jvr_test::Issued& cert,
                                     const std::vector<std::string>& extra) const {
    std::vector<std::string> out{"-c",
                                 "exec \"$0\" \"$@\" 2>/dev/null",
                                 openssl_program().string(),
                                 "s_server",
                                 "-accept",
                                 "127.0.0.1:" + std::to_string(port_),
                                 "-cert",
                                 cert.cert.string(),
                                 "-key",
                                 cert.key.string(),
                                 "-www"};
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }

  std::uint16_t port_;
  jvr_test::Child child_;
};

enum class Leaf : std::uint8_t {
  Good,         // localhost and 127.0.0.1, signed by the test CA
  Expired,      // signed by the test CA
  NotYetValid,  // signed by the test CA
  Stranger,     // localhost, signed by a CA nobody trusts
  SelfSigned,   // localhost
  ClientOnly,   // localhost, for TLS clients only
};

// Where the system's store points during one case.
enum class Store : std::uint8_t {
  CaFile,  // SSL_CERT_FILE: the test CA; SSL_CERT_DIR: an empty folder
  CaDir,   // SSL_CERT_FILE: an empty file; SSL_CERT_DIR: a folder with the test CA under its hash
  Empty,   // both empty
};

// Made once for a test suite.
struct Certificates {
  jvr_test::TempDir dir;
  jvr_test::TestCa ca{dir.path()};
  jvr_test::TestCa stranger{dir.path(), "stranger", "Nobody's CA"};
  std::filesystem::path empty_file = dir / "empty.pem";
  std::filesystem::path empty_dir = dir / "no-certs";
  std::filesystem::path hashed_dir = dir / "hashed";
  std::vector<jvr_test::Issued> leaves;

  Certificates() {
    jvr_test::write_file(empty_file, "");
    std::filesystem::create_directory(empty_dir);
    std::filesystem::create_directory(hashed_dir);
    const unsigned char* der = ca.cert().der.data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        d2i_X509(nullptr, &der, static_cast<long>(ca.cert().der.size())), X509_free);
    char hashed[16];
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(cert.get()));
    std::filesystem::copy_file(ca.cert().cert, hashed_dir / hashed);

    const jvr_test::LeafOptions good{.dns_names = {"localhost"}, .ip_addresses = {"127.0.0.1"}};
    auto with = [&](auto change) {
      jvr_test::LeafOptions options = good;
      change(options);
      return options;
    };
    leaves = {
        ca.leaf("good", good),
        ca.leaf("expired", with([](auto& s) { s.validity = jvr_test::Validity::Expired; })),
        ca.leaf("early", with([](auto& s) { s.validity = jvr_test::Validity::NotYetValid; })),
        stranger.leaf("strange", good),
        ca.leaf("self", with([](auto& s) { s.self_signed = true; })),
        ca.leaf("client", with([](auto& s) { s.for_servers = false; })),
    };
  }

  const jvr_test::Issued& leaf(Leaf which) const {
    return leaves.at(static_cast<std::size_t>(which));
  }

  std::filesystem::path file_for(Store store) const {
    return store == Store::CaFile ? ca.cert().cert : empty_file;
  }
  std::filesystem::path dir_for(Store store) const {
    return store == Store::CaDir ? hashed_dir : empty_dir;
  }
};

// Points the system's store at one of the places above for the life of the object.
class StoreEnv {
 public:
  StoreEnv(const Certificates& certs, Store store)
      : file_("SSL_CERT_FILE", certs.file_for(store).c_str()),
        dir_("SSL_CERT_DIR", certs.dir_for(store).c_str()) {}

 private:
  jvr_test::ScopedEnv file_;
  jvr_test::ScopedEnv dir_;
};

}  // namespace jvr_engine::tls::testing
