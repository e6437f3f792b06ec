/*
 * Runs an HTTP server on the loopback address for tests, with one thread that accepts and another
 * for each connection. The constructor binds the sockets and starts the acceptor; a connection
 * thread loops in serve, which reads a request, records it, finds its handler and passes the
 * answer to respond, until the connection ends. Routes, recorded requests and the connection count
 * are shared under one mutex, with a condition variable for tests that wait for requests. stop
 * wakes the threads through a pipe and joins them, and the destructor calls it.
 */
#include "jvr_test/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "http_socket.hpp"
#include "http_wire.hpp"
#include "jvr_platform/thread_name.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_test {

namespace {

using jvr_platform::UniqueFd;

constexpr std::size_t kMaxHead = 64 * 1024;

// Returns a listening, non-blocking socket, or an empty one with error set to the errno of the
// failed step; error is left alone on success. Port 0 lets the system choose. ipv4 is in host byte
// order and has no effect for IPv6.
UniqueFd listen_on(int family, std::uint16_t port, int& error, in_addr_t ipv4 = INADDR_LOOPBACK) {
  UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) {
    error = errno;
    return fd;
  }
  int rc = 0;
  if (family == AF_INET6) {
    // Keeps this socket off IPv4 traffic, so that it can share a port number with the IPv4
    // listener.
    int on = 1;
    ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    addr.sin6_port = htons(port);
    rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } else {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(ipv4);
    addr.sin_port = htons(port);
    rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  if (rc != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
    // Saved before the reset, since closing the socket may overwrite errno.
    error = errno;
    fd.reset();
  }
  return fd;
}

std::string peer_text(const sockaddr_storage& addr) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    std::string peer = "[";
    peer.append(text).append("]:").append(std::to_string(ntohs(a.sin6_port)));
    return peer;
  }
  const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

// Where a request head ends, past its empty line; none while it is still arriving.
std::optional<std::size_t> head_end(std::string_view in) {
  auto crlf = in.find("\n\r\n");
  auto lf = in.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::nullopt;
  // npos is the largest value, so this also holds when only one form was found. In "GET /
  // HTTP/1.1\r\n\r\n" the match is at 15 and the head ends at 18.
  if (crlf < lf) return crlf + 3;
  return lf + 2;
}

// HTTP/1.0 requests always close, even if they ask for keep-alive. Connection may be repeated, so
// each of its values is searched.
bool request_wants_close(const HttpRequest& request) {
  if (request.version == "HTTP/1.0") return true;
  for (const auto& value : request.headers.get_all("Connection")) {
    if (http_wire::has_token(value, "close")) return true;
  }
  return false;
}

}  // namespace

struct HttpServer::Impl {
  struct Worker {
    std::thread thread;
    // Set by the connection thread as its last act. reap_workers joins only threads that have set
    // it, so accepting is not held up by a running connection.
    std::atomic<bool> done{false};
  };

  UniqueFd listen4;
  UniqueFd listen6;
  UniqueFd stop_read;
  UniqueFd stop_write;
  std::uint16_t port = 0;
  bool ipv6 = false;
  std::string host = "127.0.0.1";

  // Guards the two route maps, requests and connections. port, ipv6 and host need no lock, as they
  // are fixed before the acceptor starts.
  mutable std::mutex mutex;
  mutable std::condition_variable seen;
  std::map<std::string, std::shared_ptr<const Handler>, std::less<>> exact;
  std::map<std::string, std::shared_ptr<const Handler>, std::less<>> prefixes;
  std::vector<HttpRequest> requests;
  std::uint64_t connections = 0;

  std::thread acceptor;
  std::list<Worker> workers;  // the acceptor's alone until it is joined
  bool stopped = false;

  void accept_loop();
  void reap_workers();
  void serve(http_socket::Socket& socket, const std::string& peer, std::uint64_t id);
  // False when the connection is to close.
  bool respond(http_socket::Socket& socket, const HttpRequest& request, HttpResponse response);
  std::shared_ptr<const Handler> find(std::string_view path) const;
};

void HttpServer::Impl::accept_loop() {
  jvr_platform::set_current_thread_name("jvr-http-accept");
  // Writes to a peer that left would raise SIGPIPE (sendfile has no flag against it); blocked
  // here, the connection threads started from here inherit the mask and see EPIPE instead.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::vector<pollfd> fds{{stop_read.get(), POLLIN, 0}, {listen4.get(), POLLIN, 0}};
  if (listen6) fds.push_back({listen6.get(), POLLIN, 0});
  for (;;) {
    int ready = ::poll(fds.data(), fds.size(), -1);
    if (ready < 0 && errno != EINTR) return;
    // Checked before the listeners, so that no further connection is taken once the stop byte is
    // seen.
    if (fds[0].revents != 0) return;
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      sockaddr_storage addr{};
      socklen_t len = sizeof addr;
      UniqueFd fd(::accept4(fds[i].fd, reinterpret_cast<sockaddr*>(&addr), &len,
                            SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!fd) continue;
      int on = 1;
      ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      std::uint64_t id = 0;
      {
        std::lock_guard lock(mutex);
        // Ids start at 1 and are copied into each recorded request, so a test can tell which
        // requests shared a connection.
        id = ++connections;
      }
      reap_workers();
      // The thread keeps a reference to its worker. That needs a list, where adding or erasing
      // other elements does not move this one.
      Worker& worker = workers.emplace_back();
      worker.thread =
          std::thread([this, &worker, id, peer = peer_text(addr), fd = std::move(fd)]() mutable {
            jvr_platform::set_current_thread_name("jvr-http-conn");
            try {
              http_socket::Socket socket(std::move(fd), stop_read.get());
              serve(socket, peer, id);
            } catch (...) {
              // A connection that fails on its own only ends itself.
            }
            worker.done = true;
          });
    }
  }
}

void HttpServer::Impl::reap_workers() {
  for (auto it = workers.begin(); it != workers.end();) {
    if (it->done) {
      it->thread.join();
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
}

// An exact route wins over any prefix, and the longest matching prefix wins over shorter ones:
// "/files/a/x" takes "/files/a/" before "/files/". The result is null when nothing fits. The lock
// ends with this call, so the handler runs without it and may itself call the server, for instance
// to add a route.
std::shared_ptr<const HttpServer::Handler> HttpServer::Impl::find(std::string_view path) const {
  std::lock_guard lock(mutex);
  if (auto it = exact.find(path); it != exact.end()) return it->second;
  std::shared_ptr<const Handler> best;
  std::size_t best_length = 0;
  for (const auto& [prefix, handler] : prefixes) {
    if (path.starts_with(prefix) && (!best || prefix.size() > best_length)) {
      best = handler;
      best_length = prefix.size();
    }
  }
  return best;
}

// Handles the requests of one connection in turn. What arrived past the current request stays in
// the buffer, so pipelined requests are answered in order; each step removes just its own bytes.
void HttpServer::Impl::serve(http_socket::Socket& socket, const std::string& peer,
                             std::uint64_t id) {
  std::string in;
  for (;;) {
    // Line ends between requests are tolerated.
    in.erase(0, std::min(in.find_first_not_of("\r\n"), in.size()));
    std::optional<std::size_t> end;
    while (!(end = head_end(in))) {
      if (in.size() > kMaxHead) {
        HttpResponse too_large = HttpResponse::text(431, "request head too large\n");
        too_large.delivery.keep_alive = false;
        respond(socket, {}, std::move(too_large));
        return;
      }
      if (!socket.read_more(in)) return;
      in.erase(0, std::min(in.find_first_not_of("\r\n"), in.size()));
    }
    auto head = http_wire::parse_request_head(std::string_view(in).substr(0, *end));
    std::optional<http_wire::BodyFraming> framing;
    if (head) framing = http_wire::request_body_framing(head->headers);
    // Without a valid head and framing there is no telling where the next request starts, so the
    // connection ends after the answer.
    if (!head || !framing) {
      HttpResponse bad = HttpResponse::text(400, "bad request\n");
      bad.delivery.keep_alive = false;
      respond(socket, {}, std::move(bad));
      return;
    }
    HttpRequest request{std::move(head->method),
                        std::move(head->target),
                        std::move(head->version),
                        std::move(head->headers),
                        {},
                        peer,
                        id};
    in.erase(0, *end);

    // The interim answer is for a client that holds its body back; once body bytes are in the
    // buffer, it is not waiting.
    if (framing->kind != http_wire::BodyKind::kNone && in.empty() &&
        request.version == "HTTP/1.1") {
      auto expect = request.headers.get("Expect");
      if (expect && kiln_text::same_ascii(http_wire::trim(*expect), "100-continue") &&
          !socket.send_all("HTTP/1.1 100 Continue\r\n\r\n")) {
        return;
      }
    }
    if (framing->kind == http_wire::BodyKind::kLength) {
      while (in.size() < framing->length) {
        if (!socket.read_more(in)) return;
      }
      request.body = in.substr(0, framing->length);
      in.erase(0, framing->length);
    } else if (framing->kind == http_wire::BodyKind::kChunked) {
      // Nothing leaves the buffer until the body is complete, so decode_chunked gets the data from
      // its first chunk each time. consumed then marks where the next request begins.
      for (;;) {
        std::size_t consumed = 0;
        auto result = http_wire::decode_chunked(in, request.body, consumed);
        if (result == http_wire::ChunkedResult::kComplete) {
          in.erase(0, consumed);
          break;
        }
        if (result == http_wire::ChunkedResult::kInvalid) {
          HttpResponse bad = HttpResponse::text(400, "bad chunked body\n");
          bad.delivery.keep_alive = false;
          respond(socket, request, std::move(bad));
          return;
        }
        if (!socket.read_more(in)) return;
      }
    }

    {
      // Recorded before the handler runs: a handler finds its own request in the list, and a test
      // woken by wait_for_requests may be ahead of the response.
      std::lock_guard lock(mutex);
      requests.push_back(request);
    }
    seen.notify_all();

    HttpResponse response;
    if (auto handler = find(request.path())) {
      try {
        response = (*handler)(request);
      } catch (const std::exception& e) {
        response = HttpResponse::text(500, std::string(e.what()) + "\n");
      } catch (...) {
        response = HttpResponse::text(500, "handler failed\n");
      }
    } else {
      response = HttpResponse::text(404, "no route for " + request.path() + "\n");
    }
    if (!respond(socket, request, std::move(response))) return;
  }
}

// Sends one response and tells whether the connection can take another request. An empty request,
// as serve passes for a bad head, is fine: its method is not HEAD, so the body is sent.
bool HttpServer::Impl::respond(http_socket::Socket& socket, const HttpRequest& request,
                               HttpResponse response) {
  const Delivery& delivery = response.delivery;
  if (delivery.delay.count() > 0 &&
      !socket.sleep_until(std::chrono::steady_clock::now() + delivery.delay)) {
    return false;
  }
  if (delivery.drop_without_response) {
    socket.close_gracefully();
    return false;
  }
  bool with_body = http_wire::status_has_body(response.status);
  bool close = !delivery.keep_alive || request_wants_close(request) ||
               (with_body && delivery.framing == Framing::kClose);
  for (const auto& value : response.headers.get_all("Connection")) {
    if (http_wire::has_token(value, "close")) close = true;
  }

  // Opened before the head goes out, because the head needs the size and a failure here must leave
  // nothing sent.
  http_socket::BodySource source(response.body);
  if (!source.open()) {  // the file went away after the response was made
    socket.close_gracefully();
    return false;
  }
  // For HEAD the real size still goes into the head, although no body follows.
  std::uint64_t size = with_body ? source.size() : 0;
  bool send_body = with_body && request.method != "HEAD";
  std::string head = http_wire::response_head(response, size, close);
  if (!socket.send_all(head, send_body && size > 0)) return false;

  if (send_body) {
    auto sent = http_socket::send_body(socket, source, delivery);
    if (sent != http_socket::BodyResult::kComplete) {
      // A planned cut ends in a reset or an ordinary close, as the delivery asks. Other incomplete
      // results only report that the connection is over.
      if (sent == http_socket::BodyResult::kCut) {
        if (delivery.reset) {
          socket.reset();
        } else {
          socket.close_gracefully();
        }
      }
      return false;
    }
  }
  // A cut point at or past the end still ends the connection, unannounced.
  if (close || (send_body && delivery.cut_after)) {
    socket.close_gracefully();
    return false;
  }
  return true;
}

HttpServer::HttpServer() : HttpServer(Options{}) {}

HttpServer::HttpServer(const Options& options) : impl_(std::make_unique<Impl>()) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  impl_->stop_read.reset(pipe[0]);
  impl_->stop_write.reset(pipe[1]);

  // The IPv6 socket takes the port the system gave the IPv4 one; should it be taken there,
  // another pair is tried.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int error = 0;
    // On a retry the new socket is bound before the assignment closes the old one, so the system
    // cannot hand out the same port again.
    impl_->listen4 =
        listen_on(AF_INET, 0, error, options.second_loopback ? 0x7f000002U : INADDR_LOOPBACK);
    if (!impl_->listen4) throw std::runtime_error("cannot listen on the loopback address");
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(impl_->listen4.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    impl_->port = ntohs(addr.sin_port);
    if (options.second_loopback) impl_->host = "127.0.0.2";
    if (!options.ipv6) break;
    impl_->listen6 = listen_on(AF_INET6, impl_->port, error);
    impl_->ipv6 = static_cast<bool>(impl_->listen6);
    // Only a taken port is worth another attempt. Any other IPv6 failure, or 20 clashes in a row,
    // leaves the server on IPv4 alone with has_ipv6 false.
    if (impl_->ipv6 || error != EADDRINUSE) break;
  }
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

HttpServer::~HttpServer() {
  stop();
}

// Later calls do nothing, while port, url and the recorded requests stay available. It must not be
// called from a handler: that runs on a connection thread, which cannot join itself.
void HttpServer::stop() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  // Never read: once written, every wait of every thread sees it.
  char byte = 1;
  [[maybe_unused]] auto put = ::write(impl_->stop_write.get(), &byte, 1);
  // The acceptor goes first: until it is joined it may still add or erase workers.
  if (impl_->acceptor.joinable()) impl_->acceptor.join();
  for (auto& worker : impl_->workers)
    worker.thread.join();
  impl_->workers.clear();
  impl_->listen4.reset();
  impl_->listen6.reset();
}

// Registering a path again replaces its handler, while a request already being handled keeps the
// old one alive through its shared_ptr. serve looks paths up without their query.
void HttpServer::on(std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->exact[std::move(path)] = std::make_shared<const Handler>(std::move(handler));
}

void HttpServer::on(std::string path, HttpResponse response) {
  on(std::move(path), [response = std::move(response)](const HttpRequest&) { return response; });
}

void HttpServer::on_prefix(std::string prefix, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->prefixes[std::move(prefix)] = std::make_shared<const Handler>(std::move(handler));
}

// file_response runs for each request, so a file on disk is measured anew and may change between
// requests.
void HttpServer::on_file(std::string path, FileResource file) {
  on(std::move(path),
     [file = std::move(file)](const HttpRequest& request) { return file_response(file, request); });
}

std::uint16_t HttpServer::port() const {
  return impl_->port;
}

bool HttpServer::has_ipv6() const {
  return impl_->ipv6;
}

std::string HttpServer::url(std::string_view target) const {
  return "http://" + impl_->host + ":" + std::to_string(impl_->port) + std::string(target);
}

std::string HttpServer::url_v6(std::string_view target) const {
  return "http://[::1]:" + std::to_string(impl_->port) + std::string(target);
}

std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::size_t HttpServer::request_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

std::uint64_t HttpServer::connection_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

// count is the total since the server started, not the number still to come. The condition is
// tested before waiting, so requests recorded earlier count at once; false means the timeout
// passed first.
bool HttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->seen.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

}  // namespace jvr_test
