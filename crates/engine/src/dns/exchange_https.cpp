#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

#include "abandonable.hpp"
#include "exchange.hpp"
#include "jvr_engine/tls/refusal.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::dns {
namespace {

constexpr std::size_t kMostAnswer = 65535;

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the transfer's callbacks share with it.
struct Transfer {
  net::Route route;
  jvr_engine::tls::ClientConfig tls;
  std::stop_token abandoned;  // the waiter left
  std::stop_token dropped;    // the resolver is gone
  std::string body;
  std::string socket_failure;
};

// Sockets are opened here so that they leave through the route's adapter; curl neither
// resolves (every name is given to it) nor binds.
curl_socket_t open_socket(void* data, curlsocktype, curl_sockaddr* address) {
  auto& transfer = *static_cast<Transfer*>(data);
  const int fd = ::socket(address->family, address->socktype, address->protocol);
  if (fd < 0) {
    transfer.socket_failure = jvr_platform::IoError::last_os_error().message;
    return CURL_SOCKET_BAD;
  }
  std::optional<net::IpAddr> target;
  if (address->family == AF_INET) {
    net::Ipv4Addr v4;
    std::memcpy(v4.octets.data(), &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr,
                4);
    target = v4;
  } else if (address->family == AF_INET6) {
    net::Ipv6Addr v6;
    std::memcpy(v6.octets.data(), &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr,
                16);
    target = v6;
  }
  if (target) {
    if (auto allowed = transfer.route.check(*target); !allowed) {
      transfer.socket_failure = allowed.error().text();
      ::close(fd);
      return CURL_SOCKET_BAD;
    }
    const auto* bound = transfer.route.get_if<net::Route::Bound>();
    if (bound != nullptr && bound->binding && !target->is_loopback()) {
      if (auto pinned = bound->binding->pin(fd, target->family()); !pinned) {
        transfer.socket_failure = pinned.error().message;
        ::close(fd);
        return CURL_SOCKET_BAD;
      }
    }
  }
  return fd;
}

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer.body.size() + bytes > kMostAnswer) return 0;
  transfer.body.append(data, bytes);
  return bytes;
}

int keep_going(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  return transfer.abandoned.stop_requested() || transfer.dropped.stop_requested() ? 1 : 0;
}

// The shared TLS settings' trusted roots, in place of curl's own.
CURLcode use_roots(CURL*, void* ssl_context, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto* context = static_cast<SSL_CTX*>(ssl_context);
  SSL_CTX_set1_cert_store(context, SSL_CTX_get_cert_store(transfer.tls.native()));
  return CURLE_OK;
}

std::string bracketed(const net::IpAddr& ip) {
  return ip.is_v4() ? ip.to_string() : "[" + ip.to_string() + "]";
}

wire::Outcome ask_once(CURL* easy, Transfer& transfer, const std::string& host,
                       wire::Record record) {
  const std::uint16_t id = 0;  // DoH asks with id 0, so that answers can be cached
  auto query = wire::query(host, record, id);
  if (!query) return wire::Outcome::failed(query.error());
  transfer.body.clear();
  transfer.socket_failure.clear();
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, query->data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(query->size()));
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(easy);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    if (!transfer.socket_failure.empty()) return wire::Outcome::failed(transfer.socket_failure);
    const std::string text = error[0] != '\0' ? error : curl_easy_strerror(code);
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
      long verdict = 0;
      curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verdict);
      if (auto refusal = tls::refusal(verdict, text, transfer.tls.trusts_any())) {
        return wire::Outcome::failed(refusal->text);
      }
    }
    return wire::Outcome::failed(text);
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    return wire::Outcome::failed("the server answered HTTP " + std::to_string(status));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(transfer.body.data());
  return wire::read(std::span<const std::uint8_t>(bytes, transfer.body.size()), record);
}

wire::Outcome ask_https(const NameServer& server, const std::string& host, Transfer& transfer,
                        std::chrono::milliseconds limit) {
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return wire::Outcome::failed("cannot set up HTTPS");
  CURL* e = easy.get();
  const bool literal = net::IpAddr::parse(server.tls_name).has_value();
  const std::string url_host = literal ? bracketed(server.ip) : server.tls_name;
  const std::string address =
      "https://" + url_host + ":" + std::to_string(server.port) + server.path;
  std::unique_ptr<curl_slist, ListFree> resolve;
  if (!literal) {
    const std::string entry =
        server.tls_name + ":" + std::to_string(server.port) + ":" + bracketed(server.ip);
    resolve.reset(curl_slist_append(nullptr, entry.c_str()));
    curl_easy_setopt(e, CURLOPT_RESOLVE, resolve.get());
  }
  std::unique_ptr<curl_slist, ListFree> headers(
      curl_slist_append(nullptr, "Content-Type: application/dns-message"));
  curl_slist_append(headers.get(), "Accept: application/dns-message");  // the head stays

  curl_easy_setopt(e, CURLOPT_URL, address.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_PROXY, "");  // never the environment's proxy
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, open_socket);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, keep_going);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  // curl's own certificate places give way to the shared settings' store.
  curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, use_roots);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &transfer);
  curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));

  // One connection asks both, one after the other.
  auto a = ask_once(e, transfer, host, wire::Record::A);
  if (a.kind == wire::Outcome::Kind::NoSuchName) return a;
  auto aaaa = ask_once(e, transfer, host, wire::Record::Aaaa);
  return wire::combine(std::move(a), std::move(aaaa));
}

}  // namespace

asio::awaitable<wire::Outcome> exchange_https(const Library::Impl& library,
                                              const NameServer& server, const std::string& host) {
  auto work = [server, host, route = library.through.route(), tls = library.tls,
               dropped = library.through.stop_token(),
               limit = library.options.query_timeout](std::stop_token abandoned) {
    Transfer transfer{route, tls, abandoned, dropped, {}, {}};
    return ask_https(server, host, transfer, limit);
  };
  co_return co_await abandonable(std::move(work));
}

}  // namespace jvr_engine::dns
