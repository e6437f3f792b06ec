/*
 * Puts the errors of the helper programs into words and sorts out the ones that are network
 * failures. text() gives a message for each kind of error, while network() gives host, fault class
 * and status only for a request or download that failed on the network. Both read the same stored
 * variant and change nothing. Failures of the HTTP client are classed by the engine's own fault
 * rules, and engine_class() adds the classes for the download errors above that level.
 */
#include "jvr_tools/error.hpp"

namespace jvr_tools {
namespace {

using jvr_engine::fault::FaultClass;
using E = jvr_engine::download::Error;

// The class an engine error gives a helper download; none when it is no network failure.
std::optional<std::pair<FaultClass, std::optional<std::uint16_t>>> engine_class(const E& e) {
  if (const auto* s = e.get_if<E::Status>()) return {{FaultClass::HttpStatus, s->code}};
  if (const auto* s = e.get_if<E::Throttled>()) return {{FaultClass::HttpStatus, s->code}};
  if (e.is<E::ShortBody>()) return {{FaultClass::CutShort, std::nullopt}};
  // A connection lost midway has the same class as a body that came too short: in both cases the
  // transfer began and did not finish.
  if (const auto* n = e.get_if<E::Net>()) {
    switch (n->kind) {
      case jvr_engine::download::NetKind::Connect:
        return {{FaultClass::Unreachable, std::nullopt}};
      case jvr_engine::download::NetKind::Timeout:
        return {{FaultClass::Timeout, std::nullopt}};
      case jvr_engine::download::NetKind::Lost:
        return {{FaultClass::CutShort, std::nullopt}};
      case jvr_engine::download::NetKind::Tls:
        return {{FaultClass::Tls, std::nullopt}};
    }
  }
  if (e.is<E::Certificate>() || e.is<E::NoCertificates>()) {
    return {{FaultClass::Tls, std::nullopt}};
  }
  // An HTTP error without a client error inside carries nothing to class and falls through to
  // none.
  if (const auto* h = e.get_if<E::Http>(); h != nullptr && h->error) {
    return jvr_engine::fault::of_http(*h->error);
  }
  return std::nullopt;
}

// Names one reason, the first that applies, then appends the causes in order. An error with status
// 503 that also timed out reads "status 503", followed by ": " and each cause.
std::string client_text(const jvr_engine::http::ClientError& error) {
  std::string text = error.status     ? "status " + std::to_string(*error.status)
                     : error.timeout  ? std::string("timed out")
                     : error.connect  ? std::string("cannot connect")
                     : error.no_roots ? std::string("no trusted certificates")
                                      : std::string("request failed");
  for (const auto& cause : error.causes)
    text += ": " + cause.text();
  return text;
}

// Joins several lambdas into one object whose call operators overload each other, so std::visit
// picks the one for the type held. A type that no lambda accepts fails to compile, so a new kind
// of error needs its own text below.
template <class... F>
struct Visits : F... {
  using F::operator()...;
};
// clang before 17 deduces no aggregate's arguments without a guide.
template <class... F>
Visits(F...) -> Visits<F...>;

}  // namespace

std::string Error::text() const {
  return std::visit(
      Visits{
          [](const Http& h) {
            // A request can fail without a client error to describe, and then has only this
            // general text.
            return "network: " + (h.error ? client_text(*h.error) : std::string("no answer"));
          },
          [](const Io& i) { return "disk: " + i.error.message; },
          [](const BadSignature&) {
            return std::string("the release's checksum list is not signed by its publisher's key");
          },
          [](const BadChecksum&) {
            return std::string("the downloaded program doesn't match its signed checksum");
          },
          [](const Missing& m) { return "the release has no " + m.what; },
          [](const BadRelease& b) { return "unexpected release data: " + b.detail; },
          [](const NotTheProgram& p) { return "this program isn't " + p.name; },
          [](const TooOld& o) {
            return o.name + " " + o.version + " is too old: it needs " + o.oldest + " or newer";
          },
          [](const Download& d) { return d.host + ": " + d.error.text(); },
          [](const Adapter& a) { return a.error.text(); },
          [](const NotInstallable& n) {
            return "this build cannot install " + n.name + ": it has no key to check its " +
                   "releases with; a " + n.name + " on PATH is used instead";
          },
      },
      value_);
}

// None means that the error can't be put down to a host on the network, as with disk errors, bad
// checksums or an old program. A failure without a host gives none as well, since there would be
// nothing to name.
std::optional<NetworkFailure> Error::network() const {
  if (const auto* h = get_if<Http>()) {
    if (!h->error || h->url.host().empty()) return std::nullopt;
    const auto [fault, status] = jvr_engine::fault::of_http(*h->error);
    return NetworkFailure{std::string(h->url.host_name()), fault, status};
  }
  if (const auto* d = get_if<Download>()) {
    if (d->host.empty()) return std::nullopt;
    // An engine error can also be of a kind that is no network failure, and then the download as a
    // whole counts as none.
    const auto cls = engine_class(d->error);
    if (!cls) return std::nullopt;
    return NetworkFailure{d->host, cls->first, cls->second};
  }
  return std::nullopt;
}

}  // namespace jvr_tools
