#pragma once
// Peer programs of the field run for one test on a loopback port, each with its configuration
// and log in a temporary folder of its own: pyftpdlib and tinyproxy.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_test {

// pyftpdlib serving a folder to anonymous users.
class PyFtp {
 public:
  enum class Rest : std::uint8_t {
    Served,
    // REST answered with 502 while FEAT still lists REST STREAM, as a server with REST turned
    // off in its handler does.
    Refused,
  };

  // `bytes_per_second`: each data connection's pace; 0 for no limit.
  PyFtp(const std::filesystem::path& root, Rest rest, std::uint64_t bytes_per_second = 0);

  // Whether Debian's python3 has pyftpdlib.
  static bool installed();
  bool ready() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  // "ftp://127.0.0.1:{port}/{name}".
  std::string url(std::string_view name) const;

 private:
  TempDir work_;
  std::unique_ptr<Child> child_;
  std::uint16_t port_ = 0;
};

// tinyproxy on 127.0.0.1, optionally asking for a Basic login.
class Tinyproxy {
 public:
  explicit Tinyproxy(std::optional<std::pair<std::string, std::string>> login = std::nullopt);

  static bool installed();
  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }
  // "127.0.0.1:{port}".
  std::string hostport() const;
  // Waits up to ten seconds for a line of its log that holds the text.
  bool logged(std::string_view text) const;
  std::string log() const;

 private:
  TempDir dir_;
  std::uint16_t port_ = 0;
  std::unique_ptr<Child> child_;
  bool ready_ = false;
};

}  // namespace jvr_test
