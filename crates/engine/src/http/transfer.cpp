#include "transfer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "driver.hpp"
#include "jvr_engine/tls/refusal.hpp"

namespace jvr_engine::http {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

IoKind io_kind(long os_errno) {
  switch (os_errno) {
    case ECONNREFUSED:
      return IoKind::ConnectionRefused;
    case ECONNRESET:
    case EPIPE:
      return IoKind::ConnectionReset;
    case ECONNABORTED:
      return IoKind::ConnectionAborted;
    case EHOSTUNREACH:
      return IoKind::HostUnreachable;
    case ENETUNREACH:
      return IoKind::NetworkUnreachable;
    case EADDRNOTAVAIL:
      return IoKind::AddrNotAvailable;
    case ENETDOWN:
      return IoKind::NetworkDown;
    case ETIMEDOUT:
      return IoKind::TimedOut;
    case EMFILE:
    case ENFILE:
      return IoKind::OutOfFiles;
    default:
      return IoKind::Other;
  }
}

}  // namespace

Transfer::Transfer(std::shared_ptr<Driver> d, asio::any_io_executor strand_executor)
    : driver(std::move(d)), easy(curl_easy_init()), wake(strand_executor) {}

Transfer::~Transfer() {
  // The last owner normally lets go on the strand after taking it out; one dropped unrun with a
  // stopping runtime (no strand left to run it) still leaves curl here, so that its connection
  // and the driver go too.
  if (added) driver->remove(*this);
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  std::string_view line(data, size * count);
  std::string_view text = trim(line);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (1xx) answer's headers are dropped.
    t->headers = Headers{};
    auto space = text.find(' ');
    t->status =
        space == std::string_view::npos
            ? 0
            : static_cast<std::uint16_t>(std::atoi(std::string(text.substr(space + 1, 3)).c_str()));
  } else if (text.empty()) {
    if (t->status >= 200) {
      t->headers_done = true;
      t->notify();
    }
  } else if (auto colon = text.find(':'); colon != std::string_view::npos) {
    t->headers.append(trim(text.substr(0, colon)), trim(text.substr(colon + 1)));
  }
  return size * count;
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  std::size_t n = size * count;
  if (t->sink && t->sink->open()) {
    if (!t->sink->put({reinterpret_cast<const std::uint8_t*>(data), n})) {
      t->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    t->headers_done = true;
    t->notify();
    return n;
  }
  // A closed sink has taken its last bytes; the rest of the body comes after them here.
  const std::size_t limit = t->asked ? t->pause_at : t->early_pause_at;
  if (t->pending.size() >= limit) {
    t->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (!t->headers_done) {
    t->headers_done = true;
  }
  // A plain byte copy: inserting char* into a vector of uint8_t converts byte by byte.
  std::size_t old = t->pending.size();
  // Grown as the bytes come: most requests hand their sink over after a piece or two, and a
  // buffer reserved whole would hold its pages until then.
  if (t->pending.capacity() < old + n) {
    t->pending.reserve(std::max(old + n, std::min(2 * old, limit + n)));
  }
  t->pending.resize(old + n);
  std::memcpy(t->pending.data() + old, data, n);
  t->notify();
  return n;
}

ClientError error_of(const Transfer& t) {
  ClientError e;
  long os_errno = 0;
  curl_easy_getinfo(t.easy.get(), CURLINFO_OS_ERRNO, &os_errno);
  // A socket our own open could not make leaves curl no errno of its own.
  if (os_errno == 0) os_errno = t.open_errno;
  std::string text = t.error_text[0] != '\0' ? t.error_text : curl_easy_strerror(t.result);
  switch (t.result) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      e.kind = ErrorKind::Request;
      e.connect = true;
      e.causes.push_back(Cause::Io{io_kind(os_errno), text, nullptr});
      break;
    case CURLE_OPERATION_TIMEDOUT: {
      e.timeout = true;
      curl_off_t connected = 0;
      curl_easy_getinfo(t.easy.get(), CURLINFO_CONNECT_TIME_T, &connected);
      e.connect = connected == 0;
      e.kind = t.headers_done ? ErrorKind::Body : ErrorKind::Request;
      e.causes.push_back(Cause::Io{IoKind::TimedOut, text, nullptr});
      break;
    }
    case CURLE_SEND_ERROR:
      e.kind = ErrorKind::Request;
      e.causes.push_back(Cause::Io{io_kind(os_errno), text, nullptr});
      break;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      e.kind = t.headers_done ? ErrorKind::Body : ErrorKind::Request;
      e.causes.push_back(Cause::Io{t.result == CURLE_PARTIAL_FILE || t.result == CURLE_GOT_NOTHING
                                       ? IoKind::UnexpectedEof
                                       : io_kind(os_errno),
                                   text, nullptr});
      break;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      curl_easy_getinfo(t.easy.get(), CURLINFO_SSL_VERIFYRESULT, &verify);
      e.kind = ErrorKind::Request;
      e.connect = true;
      if (auto refused = tls::refusal(verify, text, t.trusts_any)) {
        e.no_roots = refused->no_roots;
        e.certificate = refused->problem;
        text = refused->text;
      }
      e.causes.push_back(Cause::Tls{text});
      break;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      e.kind = ErrorKind::Request;
      e.connect = true;
      e.tls_refused = tls::protocol_refused(text);
      e.causes.push_back(Cause::Tls{text});
      break;
    case CURLE_BAD_CONTENT_ENCODING:
      e.kind = ErrorKind::Decode;
      e.causes.push_back(Cause::Other{text});
      break;
    case CURLE_OUT_OF_MEMORY:
      // What this curl reports for a header line longer than it takes.
      e.kind = t.headers_done ? ErrorKind::Body : ErrorKind::Request;
      e.headers_too_large = !t.headers_done;
      e.causes.push_back(Cause::Other{text});
      break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      e.kind = ErrorKind::Builder;
      e.causes.push_back(Cause::Other{text});
      break;
    default:
      e.kind = ErrorKind::Other;
      e.causes.push_back(Cause::Other{text});
      break;
  }
  return e;
}

}  // namespace jvr_engine::http
