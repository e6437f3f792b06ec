#include "jvr_engine/tls/roots.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tls_servers.hpp"

namespace jvr_engine::tls {
namespace {

TEST(TlsSystemStore, LooksWhereOpenSslLooks) {
  const testing::Certificates certs;
  const auto plain_name = certs.dir / "plain";
  std::filesystem::create_directory(plain_name);
  std::filesystem::copy_file(certs.ca.cert().cert, plain_name / "ca.pem");
  const std::string both = certs.empty_dir.string() + ":" + certs.hashed_dir.string();
  // A bundle may hold other blocks before its first certificate.
  const auto key_then_cert = certs.dir / "key-then-cert.pem";
  {
    std::ofstream out(key_then_cert, std::ios::binary);
    out << std::ifstream(certs.ca.cert().key, std::ios::binary).rdbuf()
        << std::ifstream(certs.ca.cert().cert, std::ios::binary).rdbuf();
  }

  struct Case {
    const char* what;
    std::filesystem::path file;
    std::string dirs;
    bool file_has;
    bool dirs_have;
  };
  const std::vector<Case> cases = {
      {"a file with a certificate", certs.ca.cert().cert, certs.empty_dir.string(), true, false},
      {"a folder with a hashed name", certs.empty_file, certs.hashed_dir.string(), false, true},
      {"the second of two folders", certs.empty_file, both, false, true},
      {"empty places", certs.empty_file, certs.empty_dir.string(), false, false},
      // OpenSSL's folder lookup never opens a file under its own name.
      {"a folder without hashed names", certs.empty_file, plain_name.string(), false, false},
      {"a key file only", certs.ca.cert().key, certs.empty_dir.string(), false, false},
      {"a key, then a certificate", key_then_cert, certs.empty_dir.string(), true, false},
      {"places that do not exist", certs.dir / "gone.pem", (certs.dir / "gone").string(), false,
       false},
      {"the file again, after other places", certs.ca.cert().cert, certs.empty_dir.string(), true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_test::ScopedEnv file("SSL_CERT_FILE", c.file.c_str());
    jvr_test::ScopedEnv dirs("SSL_CERT_DIR", c.dirs.c_str());
    const SystemStore store = system_store();
    EXPECT_EQ(store.file, c.file);
    EXPECT_EQ(store.file_has_roots, c.file_has);
    EXPECT_EQ(store.dirs_have_roots, c.dirs_have);
    EXPECT_EQ(system_has_roots(), c.file_has || c.dirs_have);
  }
}

}  // namespace
}  // namespace jvr_engine::tls
