#pragma once
// An nginx of a test's own on a free loopback port, serving a folder, with everything it writes
// in a temporary folder. Its access log has one line per request: the status and the Range
// header ("206 \"bytes=0-99\"").

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_test/tls_ca.hpp"

namespace jvr_test {

class Nginx {
 public:
  static constexpr const char* kProgram = "/usr/sbin/nginx";

  struct Options {
    std::filesystem::path root;
    std::string http_extra;    // directives of the http block
    std::string server_extra;  // directives of the server block
    bool tls = false;          // https with a certificate of its own test CA
    int workers = 1;
  };

  explicit Nginx(const Options& options);
  ~Nginx();
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  static bool installed();
  // Accepting connections; the constructor waits up to 5 s for it.
  bool up() const;
  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<std::string> log() const;
  std::string errors() const;
  // The CA certificate (DER) of a TLS server, else empty.
  std::vector<std::uint8_t> root_der() const;

 private:
  TempDir dir_;
  std::unique_ptr<TestCa> ca_;
  std::unique_ptr<Child> child_;
  std::uint16_t port_ = 0;
  bool tls_ = false;
};

// Writes `size` bytes of pattern_bytes to the file, 4 MiB at a time.
void write_pattern_file(const std::filesystem::path& path, std::uint64_t size);

}  // namespace jvr_test
