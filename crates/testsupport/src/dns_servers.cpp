/*
 * DNS servers for tests: a dnsmasq child process, a port whose connection attempts go unanswered,
 * and a server that replies from a table of names over TCP, TLS or HTTPS. In the last, an acceptor
 * thread starts a thread for each connection; serve unwraps a query, answer builds the reply with
 * ldns, and serve wraps it again. The mutex guards the open descriptors and recorded paths, and
 * stop_ ends the loops. Shutdown depends on order: the acceptor goes first, then the connections
 * are woken and joined.
 */
#include "jvr_test/dns_servers.hpp"

#include <arpa/inet.h>
// Without the C header that names them first, ldns defines bool, true and false as macros,
// which reach every source compiled after this one in a batch.
#include <stdbool.h>

#include <ldns/ldns.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_test {
namespace {

using namespace std::chrono_literals;

// One connection's bytes, plain or through TLS.
struct Conn {
  // Neither member is owned here: serve frees the TLS session and closes the descriptor. A null
  // ssl means plain bytes.
  int fd = -1;
  SSL* ssl = nullptr;

  // One read may return fewer bytes than asked for, so it repeats until size is reached. A close
  // or error gives false, with the buffer perhaps partly filled; size 0 succeeds without reading.
  bool read_exact(std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      const long n = ssl != nullptr ? SSL_read(ssl, out + got, static_cast<int>(size - got))
                                    : ::read(fd, out + got, size - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool write_all(const std::uint8_t* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
      const long n = ssl != nullptr ? SSL_write(ssl, data + sent, static_cast<int>(size - sent))
                                    : ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // An HTTP request's head, up to its blank line.
  std::optional<std::string> read_head() {
    // Reads byte by byte so that nothing past the blank line is taken; the body stays for
    // read_exact. A head that grows beyond 16384 bytes is given up.
    std::string head;
    std::uint8_t c = 0;
    while (!head.ends_with("\r\n\r\n")) {
      if (head.size() > 16384 || !read_exact(&c, 1)) return std::nullopt;
      head.push_back(static_cast<char>(c));
    }
    return head;
  }
};

// Returns 0 when the header is missing. The leading line break in the search text makes it match
// at the start of a header line only.
std::size_t content_length(const std::string& head) {
  const std::string low = kiln_text::ascii_lower(head);
  const auto at = low.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // The search text is 17 characters long, line break and colon included, so the number starts
  // after it; stoul skips the space and stops at the line end.
  return static_cast<std::size_t>(std::stoul(low.substr(at + 17)));
}

}  // namespace

Dnsmasq::Dnsmasq(const std::vector<std::string>& records) {
  port_ = free_loopback_port();
  // Staying in the foreground keeps dnsmasq the process that Child started and can kill. With no
  // resolver file, hosts file or configuration, its answers come from the records passed in.
  std::vector<std::string> args = {"--keep-in-foreground",
                                   "--port=" + std::to_string(port_),
                                   "--listen-address=127.0.0.1",
                                   "--bind-interfaces",
                                   "--no-resolv",
                                   "--no-hosts",
                                   "--conf-file=/dev/null",
                                   "--pid-file",
                                   "--user=root",
                                   "--log-facility=/dev/null"};
  args.insert(args.end(), records.begin(), records.end());
  child_ = std::make_unique<Child>("/usr/sbin/dnsmasq", args);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Ready means that the port accepts a TCP connection; until then the constructor does not
  // return.
  while (!loopback_accepts(port_)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("dnsmasq did not start");
    std::this_thread::sleep_for(20ms);
  }
}

// A port of 0 lets the kernel choose, and getsockname below reads back the real number.
UnansweredPort::UnansweredPort(const std::string& ip, std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) {
    throw std::runtime_error("unanswered port: not an IPv4 address");
  }
  socklen_t len = sizeof addr;
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 0) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("unanswered port: cannot listen");
  }
  port_ = ntohs(addr.sin_port);
  // The queue of a listener with backlog 0 holds one connection; later requests are dropped.
  for (int i = 0; i < 3; ++i) {
    // Nonblocking, because an attempt the full queue drops would otherwise hold up the
    // constructor. The sockets stay open in fillers_ so that the queue stays full.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers_.push_back(fd);
  }
  // Gives the filling connections time to settle in the queue before a test makes its own attempt.
  std::this_thread::sleep_for(100ms);
}

UnansweredPort::~UnansweredPort() {
  for (int fd : fillers_)
    ::close(fd);
  ::close(listener_);
}

TestDnsServer::TestDnsServer(DnsServerOptions options) : options_(std::move(options)) {
  // Both kinds other than Tcp run over TLS and need the certificate and key files.
  if (options_.kind != DnsServerOptions::Kind::Tcp) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr ||
        SSL_CTX_use_certificate_chain_file(context, options_.cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, options_.key.c_str(), SSL_FILETYPE_PEM) != 1) {
      if (context != nullptr) SSL_CTX_free(context);
      throw std::runtime_error("test DNS server: cannot load its certificate");
    }
    // A shared_ptr<void> does not know how to free its object, so the deleter casts back to the
    // context's type.
    tls_ = std::shared_ptr<void>(context, [](void* c) { SSL_CTX_free(static_cast<SSL_CTX*>(c)); });
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("test DNS server: cannot listen");
  }
  port_ = ntohs(addr.sin_port);
  // Started last: the thread uses the listener and the TLS context, and an exception above must
  // not leave a thread running.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TestDnsServer::~TestDnsServer() {
  stop_ = true;
  // Once the acceptor has ended, no connection can be added, so connections_ can be walked below
  // without the lock.
  acceptor_.join();
  {
    // The shutdown wakes threads blocked in a read; closing is left to serve. The lock is dropped
    // before the joins, since serve takes it on its way out and would otherwise deadlock.
    std::lock_guard lock(mutex_);
    for (int fd : open_)
      ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& connection : connections_)
    connection.join();
  ::close(listener_);
}

std::vector<std::string> TestDnsServer::paths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

void TestDnsServer::accept_loop() {
  while (!stop_) {
    pollfd wait{listener_, POLLIN, 0};
    // Wakes every 50 ms to look at stop_, which bounds the destructor's wait for this thread.
    if (::poll(&wait, 1, 50) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Held across both steps, so the descriptor is listed before the new thread can remove it.
    std::lock_guard lock(mutex_);
    open_.push_back(fd);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void TestDnsServer::serve(int fd) {
  Conn conn{fd, nullptr};
  bool stop_reading = false;
  if (tls_) {
    conn.ssl = SSL_new(static_cast<SSL_CTX*>(tls_.get()));
    SSL_set_fd(conn.ssl, fd);
    // A failed handshake skips the query loop but still passes through the cleanup at the end.
    if (SSL_accept(conn.ssl) != 1) stop_reading = true;
  }
  // A connection may carry several queries in turn; a failed read or write ends it.
  while (!stop_ && !stop_reading) {
    std::vector<std::uint8_t> query;
    if (options_.kind == DnsServerOptions::Kind::Https) {
      auto head = conn.read_head();
      if (!head) break;
      // For "POST /dns-query HTTP/1.1" the spaces are at 4 and 15, so the path is the 10
      // characters from position 5.
      const auto first_space = head->find(' ');
      const auto second_space = head->find(' ', first_space + 1);
      {
        std::lock_guard lock(mutex_);
        paths_.push_back(head->substr(first_space + 1, second_space - first_space - 1));
      }
      query.resize(content_length(*head));
      if (!conn.read_exact(query.data(), query.size())) break;
    } else {
      // DNS over TCP and TLS puts a two-byte length, high byte first, before each message: 0x01
      // 0x2c means 300 bytes.
      std::uint8_t length[2];
      if (!conn.read_exact(length, 2)) break;
      query.resize(static_cast<std::size_t>((length[0] << 8) | length[1]));
      if (!conn.read_exact(query.data(), query.size())) break;
    }
    ++queries_;
    // A silent server has counted the query and goes on reading, so the client meets an open
    // connection without a reply rather than a closed one.
    if (options_.silent) continue;
    const auto reply = answer(query);
    if (options_.kind == DnsServerOptions::Kind::Https) {
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: application/dns-message\r\n"
          "Content-Length: " +
          std::to_string(reply.size()) + "\r\n\r\n";
      if (!conn.write_all(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()) ||
          !conn.write_all(reply.data(), reply.size())) {
        break;
      }
    } else {
      const std::uint8_t length[2] = {static_cast<std::uint8_t>(reply.size() >> 8),
                                      static_cast<std::uint8_t>(reply.size() & 0xff)};
      if (!conn.write_all(length, 2) || !conn.write_all(reply.data(), reply.size())) break;
    }
  }
  if (conn.ssl != nullptr) SSL_free(conn.ssl);
  // Removing and closing happen under one lock, so the destructor cannot shut down a descriptor
  // number that has since been given to something else.
  std::lock_guard lock(mutex_);
  std::erase(open_, fd);
  ::close(fd);
}

// A query that does not parse gives an empty result, which serve still sends as a message of
// length 0.
std::vector<std::uint8_t> TestDnsServer::answer(const std::vector<std::uint8_t>& query) {
  ldns_pkt* asked = nullptr;
  if (ldns_wire2pkt(&asked, query.data(), query.size()) != LDNS_STATUS_OK) return {};
  ldns_pkt* reply = ldns_pkt_new();
  // Clients match a reply to their query by this id.
  ldns_pkt_set_id(reply, ldns_pkt_id(asked));
  ldns_pkt_set_qr(reply, true);
  ldns_pkt_set_rd(reply, ldns_pkt_rd(asked));
  ldns_pkt_set_ra(reply, true);
  ldns_rr_list* questions = ldns_pkt_question(asked);
  // With any other number of questions, the reply goes out with no question, no records and no
  // error code.
  if (questions != nullptr && ldns_rr_list_rr_count(questions) == 1) {
    const ldns_rr* question = ldns_rr_list_rr(questions, 0);
    // Cloned because each packet frees its own records, and both packets are freed below.
    ldns_pkt_push_rr(reply, LDNS_SECTION_QUESTION, ldns_rr_clone(question));
    char* owner = ldns_rdf2str(ldns_rr_owner(question));
    std::string name = kiln_text::ascii_lower(owner != nullptr ? owner : "");
    free(owner);
    // Together with the lowering above, this turns "Example.COM." into "example.com", the form the
    // keys in options_.names must have.
    while (!name.empty() && name.back() == '.')
      name.pop_back();
    const ldns_rr_type type = ldns_rr_get_type(question);
    auto it = options_.names.find(name);
    // An unknown name gives NXDOMAIN. A known name without an address of the wanted type gives a
    // successful reply with no answers.
    if (it == options_.names.end()) {
      ldns_pkt_set_rcode(reply, LDNS_RCODE_NXDOMAIN);
    } else {
      for (const auto& address : it->second) {
        // A colon marks an IPv6 address: an A question skips those, and an AAAA question skips the
        // others.
        const bool v6 = address.find(':') != std::string::npos;
        if ((type == LDNS_RR_TYPE_A && v6) || (type == LDNS_RR_TYPE_AAAA && !v6)) continue;
        const std::string text = name + ". 60 IN " + (v6 ? "AAAA " : "A ") + address;
        ldns_rr* record = nullptr;
        // An address that ldns cannot parse is left out of the reply; the other addresses still go
        // in.
        if (ldns_rr_new_frm_str(&record, text.c_str(), 0, nullptr, nullptr) == LDNS_STATUS_OK) {
          ldns_pkt_push_rr(reply, LDNS_SECTION_ANSWER, record);
        }
      }
    }
  }
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::vector<std::uint8_t> out;
  if (ldns_pkt2wire(&bytes, reply, &size) == LDNS_STATUS_OK) out.assign(bytes, bytes + size);
  free(bytes);
  ldns_pkt_free(reply);
  ldns_pkt_free(asked);
  return out;
}

}  // namespace jvr_test
