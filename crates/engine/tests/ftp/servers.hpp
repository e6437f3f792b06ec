#pragma once
// FTP servers on 127.0.0.1 for the tests: vsftpd and pyftpdlib as child processes, and the
// helpers that drive a Site to the end of a transfer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jvr_engine/ftp/site.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_test/tls_ca.hpp"

namespace jvr_engine::ftp::testing {

inline bool wait_for(std::uint16_t port) {
  for (int i = 0; i < 100; ++i) {
    if (jvr_test::loopback_accepts(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Bytes that show where in the file a piece came from.
inline std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

struct VsftpdOptions {
  enum class Tls : std::uint8_t { None, Explicit, Implicit };
  Tls tls = Tls::None;
};

// Anonymous vsftpd serving the folder `root`.
class Vsftpd {
 public:
  static constexpr const char* kProgram = "/usr/sbin/vsftpd";

  Vsftpd(const std::filesystem::path& root, VsftpdOptions options = {}) {
    port_ = jvr_test::free_loopback_port();
    const unsigned low = jvr_test::free_loopback_port();
    const unsigned pasv = low > 65000 ? 40000 : low;
    std::filesystem::create_directories(work_.path() / "empty");
    std::string config =
        "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" +
        std::to_string(port_) +
        "\nbackground=NO\nseccomp_sandbox=NO\nrun_as_launching_user=YES\n"
        "anonymous_enable=YES\nno_anon_password=YES\nlocal_enable=NO\nwrite_enable=NO\n"
        "anon_root=" +
        root.string() + "\nsecure_chroot_dir=" + (work_.path() / "empty").string() +
        "\npasv_enable=YES\npasv_min_port=" + std::to_string(pasv) +
        "\npasv_max_port=" + std::to_string(pasv + 20) +
        "\nport_enable=YES\nconnect_from_port_20=NO\nxferlog_enable=NO\nuse_localtime=NO\n"
        "dirmessage_enable=NO\nhide_ids=YES\n";
    if (options.tls != VsftpdOptions::Tls::None) {
      ca_ = std::make_unique<jvr_test::TestCa>(work_.path());
      jvr_test::LeafOptions leaf;
      leaf.ip_addresses = {"127.0.0.1"};
      auto issued = ca_->leaf("server", leaf);
      config +=
          "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
          "force_anon_data_ssl=YES\nrequire_ssl_reuse=YES\nssl_ciphers=HIGH\n"
          "rsa_cert_file=" +
          issued.cert.string() + "\nrsa_private_key_file=" + issued.key.string() + "\n";
      if (options.tls == VsftpdOptions::Tls::Implicit) config += "implicit_ssl=YES\n";
    }
    jvr_test::write_file(work_.path() / "vsftpd.conf", config);
    child_ = std::make_unique<jvr_test::Child>(
        kProgram, std::vector<std::string>{(work_.path() / "vsftpd.conf").string()});
    ready_ = wait_for(port_);
  }

  static bool installed() { return std::filesystem::exists(kProgram); }
  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }
  // The test CA's certificate (DER), for the options' extra roots.
  std::vector<std::uint8_t> root_der() const {
    return ca_ ? ca_->cert().der : std::vector<std::uint8_t>{};
  }

 private:
  jvr_test::TempDir work_;
  std::unique_ptr<jvr_test::TestCa> ca_;
  std::unique_ptr<jvr_test::Child> child_;
  std::uint16_t port_ = 0;
  bool ready_ = false;
};

// pyftpdlib serving `root` to user "user" with password "pass" (and to anonymous).
class Pyftpdlib {
 public:
  static constexpr const char* kPython = "/usr/bin/python3";

  explicit Pyftpdlib(const std::filesystem::path& root) {
    port_ = jvr_test::free_loopback_port();
    child_ = std::make_unique<jvr_test::Child>(
        kPython,
        std::vector<std::string>{"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_),
                                 "-d", root.string(), "-u", "user", "-P", "pass"});
    ready_ = wait_for(port_);
  }

  static bool installed() {
    return std::filesystem::exists(kPython) &&
           std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") == 0;
  }
  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }

 private:
  std::unique_ptr<jvr_test::Child> child_;
  std::uint16_t port_ = 0;
  bool ready_ = false;
};

// Reads the transfer to its end and finishes it.
inline asio::awaitable<std::expected<std::string, failure::Error>> drain(Transfer& transfer) {
  std::string got;
  for (;;) {
    auto piece = co_await transfer.chunk();
    if (!piece) {
      co_await transfer.done(false);
      co_return std::unexpected(piece.error());
    }
    if (!*piece) break;
    got.append((*piece)->begin(), (*piece)->end());
  }
  co_await transfer.done(true);
  co_return got;
}

inline asio::awaitable<std::expected<std::string, failure::Error>> fetch_at(
    std::shared_ptr<Site> site, std::uint64_t offset) {
  auto opened = co_await site->open_at(offset, std::nullopt);
  if (!opened) co_return std::unexpected(opened.error());
  Transfer transfer = std::move(*opened);
  co_return co_await drain(transfer);
}

struct Started {
  Facts facts;
  std::string bytes;
};

inline asio::awaitable<std::expected<Started, failure::Error>> fetch_whole(
    std::shared_ptr<Site> site) {
  auto started = co_await site->start();
  if (!started) co_return std::unexpected(started.error());
  Facts facts = started->first;
  Transfer transfer = std::move(started->second);
  auto bytes = co_await drain(transfer);
  if (!bytes) co_return std::unexpected(bytes.error());
  co_return Started{facts, std::move(*bytes)};
}

inline std::size_t pooled(Site& site) {
  std::lock_guard guard(site.idle.lock);
  return site.idle.entries.size();
}

}  // namespace jvr_engine::ftp::testing
