#pragma once
// DNS servers for tests, on 127.0.0.1: dnsmasq (DNS over TCP) and a small server of our own for
// DNS over TCP, over TLS and over HTTPS that answers from a fixed table.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jvr_test/child.hpp"

namespace jvr_test {

// dnsmasq answering only from its command line: records are options such as
// "--address=/example.test/127.0.0.5" or "--host-record=both.test,127.0.0.6,::6". Names it does
// not know are refused (it has no upstream server).
class Dnsmasq {
 public:
  explicit Dnsmasq(const std::vector<std::string>& records);
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_ = 0;
  std::unique_ptr<Child> child_;
};

// A TCP port on 127.0.0.x whose connects neither succeed nor fail: a listener that never accepts,
// its backlog filled, so that further connection requests go unanswered.
class UnansweredPort {
 public:
  explicit UnansweredPort(const std::string& ip = "127.0.0.1", std::uint16_t port = 0);
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
  std::uint16_t port_ = 0;
};

struct DnsServerOptions {
  enum class Kind : std::uint8_t { Tcp, Tls, Https };
  Kind kind = Kind::Tcp;
  // Lower-case names without trailing dot, each with its addresses; other names do not exist.
  std::map<std::string, std::vector<std::string>> names;
  // The server's certificate and key (PEM), for Tls and Https.
  std::filesystem::path cert;
  std::filesystem::path key;
  // Reads the queries and never answers.
  bool silent = false;
};

class TestDnsServer {
 public:
  explicit TestDnsServer(DnsServerOptions options);
  ~TestDnsServer();
  TestDnsServer(const TestDnsServer&) = delete;
  TestDnsServer& operator=(const TestDnsServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Queries received so far.
  std::size_t queries() const { return queries_; }
  // HTTPS: the path of every request so far.
  std::vector<std::string> paths() const;

 private:
  void accept_loop();
  void serve(int fd);
  std::vector<std::uint8_t> answer(const std::vector<std::uint8_t>& query);

  DnsServerOptions options_;
  std::shared_ptr<void> tls_;  // SSL_CTX
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> queries_{0};
  mutable std::mutex mutex_;
  std::vector<int> open_;
  std::vector<std::string> paths_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace jvr_test
