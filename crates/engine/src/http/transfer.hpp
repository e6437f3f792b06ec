#pragma once
// One curl transfer and the state its callbacks share with the reader. Every member is touched
// on the driver's strand only.

#include <curl/curl.h>

#include <asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/http/client.hpp"
#include "jvr_engine/tls/http_trust.hpp"

namespace jvr_engine::http {

struct CurlEasyFree {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct CurlListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// The certificates a client trusts, in the form curl takes them, or why they cannot be had.
// Read on the first request that asks: reading the system's store parses every certificate in
// it, tens of milliseconds that a plain-HTTP download has no use for.
struct Trust {
  explicit Trust(std::vector<std::vector<std::uint8_t>> extra_roots)
      : extra_roots_(std::move(extra_roots)) {}

  const std::expected<tls::HttpTrust, tls::TlsError>& http() const {
    std::call_once(read_, [this] { http_ = tls::http_trust(extra_roots_); });
    return http_;
  }

 private:
  std::vector<std::vector<std::uint8_t>> extra_roots_;
  mutable std::once_flag read_;
  mutable std::expected<tls::HttpTrust, tls::TlsError> http_;
};

// Growing a body buffer must not zero the bytes the next copy overwrites.
template <class T>
struct NoInit : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInit<U>;
  };
  NoInit() = default;
  template <class U>
  NoInit(const NoInit<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using BodyBuffer = std::vector<std::uint8_t, NoInit<std::uint8_t>>;

class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  Transfer(std::shared_ptr<Driver> driver, asio::any_io_executor strand_executor);
  ~Transfer();

  // Above this much unread body the transfer pauses until the reader catches up.
  std::size_t pause_at = 512 * 1024;
  // The same before the reader first asks for the body.
  std::size_t early_pause_at = 512 * 1024;
  bool asked = false;

  std::shared_ptr<Driver> driver;
  CurlEasy easy;
  CurlList header_list;
  CurlList resolve_list;
  std::string body;  // a POST body must outlive the transfer
  std::chrono::milliseconds read_timeout{30'000};
  bool trusts_any = true;

  // What the answer said so far.
  std::uint16_t status = 0;
  Headers headers;
  bool headers_done = false;
  url::Url url;

  // The body: `pending` fills from curl, `reading` is what the reader holds; they swap.
  BodyBuffer pending;
  BodyBuffer reading;
  // Once set, the body goes to it instead; `pending` is empty from then on.
  std::shared_ptr<BodySink> sink;
  bool paused = false;
  // Since when the reader waits for body data; none while it has some.
  std::optional<std::chrono::steady_clock::time_point> quiet_since;
  bool added = false;  // in the multi handle
  bool done = false;
  CURLcode result = CURLE_OK;
  char error_text[CURL_ERROR_SIZE] = {};
  // Why the driver could not open a socket for it, 0 when it could.
  int open_errno = 0;

  // Cancelled to wake the reader whenever something above changes.
  asio::steady_timer wake;
  void notify() { wake.cancel(); }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
};

// The client error that a finished transfer's curl code stands for.
ClientError error_of(const Transfer& t);

}  // namespace jvr_engine::http
