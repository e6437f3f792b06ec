#include "jvr_engine/http/client.hpp"

#include <netdb.h>

#include <algorithm>
#include <asio/bind_executor.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <charconv>
#include <cstdlib>

#include "driver.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "transfer.hpp"

namespace jvr_engine::http {
namespace {

using Failed = std::unexpected<ClientError>;

ClientError builder_error(std::string text) {
  ClientError e;
  e.kind = ErrorKind::Builder;
  e.causes.push_back(Cause::Other{std::move(text)});
  return e;
}

// Header names travel as they are: a line break in one would start a header of the sender's
// making.
bool clean_name(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

asio::awaitable<std::expected<std::vector<net::IpAddr>, Cause>> system_lookup(std::string name) {
  // A closure must be a named local when it crosses a co_await: GCC 12 copies a temporary one
  // bitwise into the coroutine frame, which breaks what it captured.
  auto lookup = [host = std::move(name)]() -> std::expected<std::vector<net::IpAddr>, Cause> {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) return std::unexpected(Cause::Other{gai_strerror(rc)});
    std::vector<net::IpAddr> out;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      char text[INET6_ADDRSTRLEN] = {};
      const void* raw =
          a->ai_family == AF_INET
              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
      if (::inet_ntop(a->ai_family, raw, text, sizeof text) == nullptr) continue;
      if (auto ip = net::IpAddr::parse(text)) {
        if (std::find(out.begin(), out.end(), *ip) == out.end()) out.push_back(*ip);
      }
    }
    ::freeaddrinfo(found);
    return out;
  };
  co_return co_await rt::blocking(std::move(lookup));
}

// "host:port:addr,addr" for curl's resolve list, IPv6 addresses in brackets.
std::string resolve_entry(std::string_view host, std::uint16_t port,
                          const std::vector<net::IpAddr>& addresses) {
  std::string entry = std::string(host) + ":" + std::to_string(port) + ":";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) entry += ",";
    std::string a = addresses[i].to_string();
    entry += a.find(':') != std::string::npos ? "[" + a + "]" : a;
  }
  return entry;
}

// Waits on the strand until the transfer says something new, or the limit passes. Gives false
// on the limit; a cancelled caller ends with asio's operation_aborted.
// A coroutine resumes on its own executor whatever an operation's object runs on; this moves it
// onto the transfer's strand, where every touch of a transfer belongs.
// Not a coroutine itself: a frame more for each piece of a body costs an allocation.
asio::awaitable<void> enter(const asio::any_io_executor& strand) {
  return asio::dispatch(asio::bind_executor(strand, asio::use_awaitable));
}

asio::awaitable<bool> wait_for_news(Transfer& t, std::chrono::milliseconds limit) {
  // A cancellation that came while no operation was pending reaches no timer: it is only
  // recorded, and a task that awaits without throwing on it would sleep the whole limit.
  auto before = co_await asio::this_coro::cancellation_state;
  if (before.cancelled() != asio::cancellation_type::none) {
    throw std::system_error(asio::error::operation_aborted);
  }
  t.wake.expires_after(limit);
  std::error_code ec;
  co_await t.wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  co_await enter(t.driver->strand());
  auto cs = co_await asio::this_coro::cancellation_state;
  if (cs.cancelled() != asio::cancellation_type::none) {
    throw std::system_error(asio::error::operation_aborted);
  }
  co_return static_cast<bool>(ec);  // aborted by notify(): news; no error: the time ran out
}

// The system's trust as OpenSSL sees it (so a CA in SSL_CERT_FILE counts), plus extra roots.
void set_trust(CURL* easy, const tls::HttpTrust& trust) {
  std::string file = trust.ca_file ? trust.ca_file->string() : std::string();
  curl_easy_setopt(easy, CURLOPT_CAINFO, trust.ca_file ? file.c_str() : nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, trust.ca_path ? trust.ca_path->c_str() : nullptr);
  if (!trust.extra_pem.empty()) {
    curl_blob blob{const_cast<char*>(trust.extra_pem.data()), trust.extra_pem.size(),
                   CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  }
}

// The next piece, the end (an empty span), the failure, or none when `by` came first. The
// read time-out counts from when the reader began to wait for data, across calls.
asio::awaitable<std::expected<std::optional<std::span<const std::uint8_t>>, ClientError>>
next_piece(Transfer& t, std::optional<std::chrono::steady_clock::time_point> by,
           std::shared_ptr<BodySink> sink) {
  using Clock = std::chrono::steady_clock;
  using Piece = std::optional<std::span<const std::uint8_t>>;
  auto home = co_await asio::this_coro::executor;
  co_await enter(t.driver->strand());
  // A transfer paused before this ask resumes below, as the bytes it holds are taken.
  t.asked = true;
  if (sink && !t.sink) {
    // A sink short of buffers keeps the transfer paused; its reader waits for the word.
    sink->on_room([w = t.weak_from_this(), strand = t.driver->strand()] {
      asio::post(strand, [w] {
        if (auto alive = w.lock()) alive->notify();
      });
    });
  }
  std::expected<Piece, ClientError> result{std::span<const std::uint8_t>{}};
  for (;;) {
    if (t.sink) {
      // What the sink holds came before anything in `pending`.
      std::span<const std::uint8_t> landed = t.sink->hand_out();
      if (!landed.empty()) {
        t.quiet_since.reset();
        result = landed;
        break;
      }
      if (!t.sink->open()) {
        t.sink.reset();
        if (t.paused) {
          t.paused = false;
          t.driver->resume(t);  // into `pending` now
        }
        continue;
      }
      if (t.paused && t.sink->room()) {
        t.paused = false;
        t.driver->resume(t);  // may put bytes into the sink at once
        continue;
      }
      if (t.paused && t.sink->stuck()) {
        result = Piece();
        break;
      }
    }
    // Offered a sink, the transfer moves to it at once: what its own buffer holds goes first, into
    // the sink too, so that a reader slower than the network still gets there.
    if (sink && !t.sink && sink->open() && (t.pending.empty() || sink->put(t.pending))) {
      t.sink = std::move(sink);
      // The reader is done with the last piece of them.
      t.pending = BodyBuffer();
      t.reading = BodyBuffer();
      continue;
    }
    // Bytes copied out of the transfer's own buffer would take buffers the sink has not got.
    const bool held = sink && !t.sink && !t.pending.empty() && sink->open() && sink->starved();
    if (!t.pending.empty() && !held) {
      t.reading.clear();
      std::swap(t.reading, t.pending);
      if (t.paused) {
        t.paused = false;
        t.driver->resume(t);
      }
      t.quiet_since.reset();
      result = std::span<const std::uint8_t>(t.reading);
      break;
    }
    if (t.done && !held) {
      if (t.result != CURLE_OK) result = Failed(error_of(t));
      break;
    }
    const Clock::time_point now = Clock::now();
    // Waiting for the sink's buffer is no silence of the server's.
    const bool sink_waits = held || (t.paused && t.sink && t.sink->starved());
    if (sink_waits) {
      t.quiet_since.reset();
    } else if (!t.quiet_since) {
      t.quiet_since = now;
    }
    const Clock::time_point timeout_at = t.quiet_since.value_or(now) + t.read_timeout;
    if (!sink_waits && now >= timeout_at) {
      ClientError err;
      err.kind = ErrorKind::Body;
      err.timeout = true;
      err.causes.push_back(Cause::Io{IoKind::TimedOut, "no data in time", nullptr});
      t.driver->remove(t);
      result = Failed(std::move(err));
      break;
    }
    if (by && now >= *by) {
      result = Piece();
      break;
    }
    const Clock::time_point until = by ? std::min(*by, timeout_at) : timeout_at;
    bool aborted = false;
    try {
      (void)co_await wait_for_news(t, std::chrono::ceil<std::chrono::milliseconds>(until - now));
    } catch (const std::system_error& e) {
      if (e.code() != asio::error::operation_aborted) throw;
      aborted = true;
    }
    if (aborted) {
      // The reader's clean-up belongs on its own executor, not on the transfer's strand.
      const bool throws = co_await asio::this_coro::throw_if_cancelled();
      co_await asio::this_coro::throw_if_cancelled(false);
      co_await asio::post(home, asio::use_awaitable);
      co_await asio::this_coro::throw_if_cancelled(throws);
      throw std::system_error(asio::error::operation_aborted);
    }
  }
  co_await asio::post(home, asio::use_awaitable);
  co_return result;
}

}  // namespace

Client::Client(asio::any_io_executor executor, ClientConfig config)
    : config_(std::move(config)),
      trust_(std::make_shared<const Trust>(config_.extra_roots)),
      driver_(std::make_shared<Driver>(executor, config_.max_idle, config_.prepare_socket)) {}

Client::~Client() = default;

std::shared_ptr<Driver> Client::driver_for(const asio::any_io_executor& home) {
  asio::execution_context& here = asio::query(home, asio::execution::context);
  if (&asio::query(driver_->strand(), asio::execution::context) == &here) return driver_;
  // A request from a lane of the runtime is driven on that lane, by a driver of its own.
  std::lock_guard lock(lanes_mutex_);
  for (const auto& [context, driver] : lane_drivers_)
    if (context == &here) return driver;
  auto driver =
      std::make_shared<Driver>(rt::unwrapped(home), config_.max_idle, config_.prepare_socket);
  lane_drivers_.emplace_back(&here, driver);
  return driver;
}

asio::awaitable<std::expected<Response, ClientError>> Client::send(Request request) {
  auto home = co_await asio::this_coro::executor;
  for (const auto& h : request.headers) {
    if (!clean_name(h.name)) co_return Failed(builder_error("invalid header name " + h.name));
    if (!valid_value(h.value)) co_return Failed(builder_error("invalid value of header " + h.name));
  }
  if (!valid_value(config_.user_agent)) co_return Failed(builder_error("invalid User-Agent"));
  const url::Url& u = request.url;
  if (u.scheme() != "http" && u.scheme() != "https") {
    co_return Failed(builder_error("unsupported scheme " + u.scheme()));
  }

  // curl's CA options serve TLS to the server only. A plain request still reads the trust when
  // there are extra roots, whose unreadable certificate fails every request.
  const tls::HttpTrust* trust = nullptr;
  if (u.scheme() == "https" || !config_.extra_roots.empty()) {
    const auto& http = trust_->http();
    if (!http) co_return Failed(builder_error(http.error().text));
    trust = &*http;
  }
  const std::shared_ptr<Driver> driver = driver_for(home);
  auto t = std::make_shared<Transfer>(driver, driver->strand());
  if (trust) t->trusts_any = trust->trusts_any;
  CURL* e = t->easy.get();
  if (e == nullptr) co_return Failed(builder_error("cannot make a transfer"));

  // Our resolver answers for every host curl will connect to, so curl never looks one up.
  std::vector<std::string> entries;
  auto resolve = config_.resolve ? config_.resolve : ResolveHook(system_lookup);
  auto pin = [&](std::string host,
                 std::uint16_t port) -> asio::awaitable<std::optional<ClientError>> {
    if (net::IpAddr::parse(host)) co_return std::nullopt;
    auto found = co_await resolve(host);
    if (!found || found->empty()) {
      ClientError err;
      err.kind = ErrorKind::Request;
      err.connect = true;
      err.causes.push_back(found ? Cause(Cause::Other{"no address for " + host}) : found.error());
      co_return err;
    }
    entries.push_back(resolve_entry(host, port, *found));
    co_return std::nullopt;
  };
  std::optional<std::string> via;
  if (config_.proxy) {
    if (u.scheme() == "http" ? config_.proxy_http : config_.proxy_https) via = config_.proxy;
  } else if (config_.proxy_of) {
    via = config_.proxy_of(u);
  }
  auto proxy_url = via ? url::Url::parse(*via) : std::expected<url::Url, url::UrlError>();
  // Only SOCKS proxies without remote resolution want the server's address from us; the others
  // look the host up themselves, and may know names we cannot resolve.
  bool local_lookup =
      !via || (proxy_url && (proxy_url->scheme() == "socks4" || proxy_url->scheme() == "socks5"));
  if (local_lookup) {
    auto host_failed = co_await pin(std::string(u.host_name()), u.port_or_default());
    if (host_failed) co_return Failed(*host_failed);
  }
  if (via) {
    if (auto& p = proxy_url; p && !p->host().empty()) {
      std::uint16_t port = p->port() ? *p->port() : 1080;
      if (p->scheme() == "http" || p->scheme() == "https") port = p->port_or_default();
      auto proxy_failed = co_await pin(std::string(p->host_name()), port);
      if (proxy_failed) co_return Failed(*proxy_failed);
    }
  }

  curl_slist* list = nullptr;
  for (const auto& entry : entries)
    list = curl_slist_append(list, entry.c_str());
  t->resolve_list.reset(list);
  list = nullptr;
  for (const auto& h : request.headers) {
    std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    list = curl_slist_append(list, line.c_str());
  }
  t->header_list.reset(list);
  t->url = u;
  t->read_timeout = config_.read_timeout;
  t->pause_at = std::max<std::size_t>(request.hold, 16 * 1024);
  t->early_pause_at = std::clamp<std::size_t>(request.early_hold, 16 * 1024, t->pause_at);

  curl_easy_setopt(e, CURLOPT_URL, u.str().c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_text);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_RESOLVE, t->resolve_list.get());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list.get());
  curl_easy_setopt(e, CURLOPT_USERAGENT, config_.user_agent.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(config_.connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(config_.idle_close.count()));
  curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(e, CURLOPT_PIPEWAIT, 0L);
  const std::size_t read_buffer = request.read_buffer != 0 ? request.read_buffer : t->pause_at / 2;
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE,
                   static_cast<long>(std::clamp<std::size_t>(read_buffer, 16 * 1024, 256 * 1024)));
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  if (trust) set_trust(e, *trust);
  if (via) {
    curl_easy_setopt(e, CURLOPT_PROXY, via->c_str());  // curl keeps its own copy
    if (config_.proxy && config_.proxy_login) {
      curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, config_.proxy_login->first.c_str());
      curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, config_.proxy_login->second.c_str());
    }
  } else {
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // not even the environment's
  }
  if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" || request.body) {
    if (request.body) {
      t->body = std::move(*request.body);
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    }
    if (request.method != "POST")
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  driver->adopt(e, *t);

  co_await enter(driver->strand());
  driver->add(t);
  auto limit = config_.connect_timeout + config_.read_timeout;
  std::expected<Response, ClientError> result = Failed(ClientError{});
  try {
    while (!t->headers_done && !t->done) {
      // Kept in a local: GCC 12 miscompiles a co_await right inside a condition.
      bool news = co_await wait_for_news(*t, limit);
      if (!news) {
        ClientError err;
        err.kind = ErrorKind::Request;
        err.timeout = true;
        err.causes.push_back(Cause::Io{IoKind::TimedOut, "no answer in time", nullptr});
        driver->remove(*t);
        result = Failed(std::move(err));
        break;
      }
    }
  } catch (...) {
    // A cancelled wait may throw before it is back on the strand, while curl still runs the
    // transfer there: only the strand may take it out.
    asio::post(driver->strand(), [t] { t->driver->remove(*t); });
    throw;
  }
  if (t->headers_done) {
    long connects = 0;
    curl_off_t connect = 0;
    curl_off_t lookup = 0;
    curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &connects);
    curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connect);
    curl_easy_getinfo(e, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
    if (config_.connected && connects > 0 && connect > 0) {
      config_.connected(std::chrono::microseconds(std::max<curl_off_t>(connect - lookup, 0)));
    }
    result = Response(t);
  } else if (t->done) {
    result = Failed(error_of(*t));
  }
  co_await asio::post(home, asio::use_awaitable);
  co_return result;
}

asio::awaitable<std::expected<Response, ClientError>> Client::fetch(Request request,
                                                                    RedirectRules rules) {
  std::vector<url::Url> asked{request.url};
  for (;;) {
    auto answer = co_await send(request);
    if (!answer) co_return answer;
    std::uint16_t status = answer->status();
    bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    auto location = answer->headers().get("Location");
    if (!redirect || !location || !rules.policy) co_return answer;
    auto next = answer->url().join(*location);
    if (!next || (next->scheme() != "http" && next->scheme() != "https")) co_return answer;
    RedirectDecision decision = rules.policy(Redirect{status, *next, asked});
    if (decision == RedirectDecision::Stop) co_return answer;
    if (decision == RedirectDecision::TooMany) {
      ClientError err;
      err.kind = ErrorKind::Redirect;
      err.causes.push_back(Cause::Other{"too many redirects"});
      co_return Failed(std::move(err));
    }
    if (rules.check) {
      if (auto refused = rules.check(*next)) co_return Failed(std::move(*refused));
    }
    Request following = std::move(request);
    following.headers =
        rules.scope ? rules.scope(following.headers, following.url, *next) : following.headers;
    if (status <= 303 && following.method != "HEAD") {
      following.method = "GET";
      following.body.reset();
      for (const char* h : {"Content-Type", "Content-Length", "Content-Encoding"}) {
        following.headers.remove(h);
      }
    }
    following.url = *next;
    asked.push_back(*next);
    request = std::move(following);
  }
}

Response::Response(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;

Response::~Response() {
  if (!transfer_) return;
  // The transfer belongs to the strand: stop it there.
  auto strand = transfer_->driver->strand();
  asio::post(strand, [t = std::move(transfer_)] { t->driver->remove(*t); });
}

std::uint16_t Response::status() const {
  return transfer_->status;
}
const Headers& Response::headers() const {
  return transfer_->headers;
}
const url::Url& Response::url() const {
  return transfer_->url;
}

std::optional<net::SocketAddr> Response::remote() const {
  char* ip = nullptr;
  long port = 0;
  curl_easy_getinfo(transfer_->easy.get(), CURLINFO_PRIMARY_IP, &ip);
  curl_easy_getinfo(transfer_->easy.get(), CURLINFO_PRIMARY_PORT, &port);
  if (ip == nullptr || *ip == '\0') return std::nullopt;
  return net::SocketAddr{ip, static_cast<std::uint16_t>(port)};
}

std::optional<std::uint64_t> Response::content_length() const {
  // Only a length the answer declared; a compressed or chunked body has none.
  if (transfer_->headers.contains("Transfer-Encoding")) return std::nullopt;
  auto value = transfer_->headers.get("Content-Length");
  if (!value) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return n;
}

asio::awaitable<bool> Response::arrived() const {
  auto home = co_await asio::this_coro::executor;
  co_await enter(transfer_->driver->strand());
  const bool whole = transfer_->done && transfer_->result == CURLE_OK;
  co_await asio::post(home, asio::use_awaitable);
  co_return whole;
}

asio::awaitable<std::expected<std::span<const std::uint8_t>, ClientError>> Response::chunk() {
  auto piece = co_await next_piece(*transfer_, std::nullopt, nullptr);
  if (!piece) co_return Failed(std::move(piece.error()));
  co_return piece->value_or(std::span<const std::uint8_t>{});
}

asio::awaitable<std::expected<std::optional<std::span<const std::uint8_t>>, ClientError>>
Response::chunk(std::chrono::steady_clock::time_point by) {
  return next_piece(*transfer_, by, nullptr);
}

asio::awaitable<std::expected<std::optional<std::span<const std::uint8_t>>, ClientError>>
Response::chunk(std::chrono::steady_clock::time_point by, std::shared_ptr<BodySink> sink) {
  return next_piece(*transfer_, by, std::move(sink));
}

}  // namespace jvr_engine::http
