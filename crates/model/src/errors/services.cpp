// Sentences of debrid and file-host faults, torrents and helper-program installs.
#include <variant>

#include "errors_common.hpp"
#include "kiln_text/visible.hpp"
#include "overload.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::errors {
namespace {

using jvr_engine::fault::FaultClass;
using jvr_engine::unlock::ServiceFault;
using T = jvr_torrent::TorrentError;

// The sentence of a fault that names only the service.
std::string_view service_template(const ServiceFault& fault) {
  // Each alternative has its own lambda with no generic fallback, so a new kind of ServiceFault
  // stops the build here until it gets a sentence. The return type is spelled out because
  // std::visit needs the same type from each lambda. UnsafeName and Other give an empty text:
  // service() answers those two before it asks for a template.
  return std::visit(
      Overload{
          [](const ServiceFault::SignIn&) -> std::string_view {
            return "{service}: sign in again (Options → Accounts)";
          },
          [](const ServiceFault::NeedsApproval&) -> std::string_view {
            return "{service} asks you to allow this computer first: see its email";
          },
          [](const ServiceFault::AccountBlocked&) -> std::string_view {
            return "{service}: the account is locked or not activated";
          },
          [](const ServiceFault::NotPremium&) -> std::string_view {
            return "{service}: this needs a premium account";
          },
          [](const ServiceFault::HostDown&) -> std::string_view {
            return "{service} can't reach this file host right now; JVR will try again later";
          },
          [](const ServiceFault::LimitReached&) -> std::string_view {
            return "{service}: your limit for this file host is used up for now";
          },
          [](const ServiceFault::TooManyActive&) -> std::string_view {
            return "{service}: too many downloads at once through your account; JVR will try "
                   "again";
          },
          [](const ServiceFault::IpRefused&) -> std::string_view {
            return "{service} refuses this connection (a VPN or server address?)";
          },
          [](const ServiceFault::FileUnavailable&) -> std::string_view {
            return "{service}: the file is gone or unavailable on the file host";
          },
          [](const ServiceFault::FileRefused&) -> std::string_view {
            return "{service} won't give this file";
          },
          [](const ServiceFault::PasswordNeeded&) -> std::string_view {
            return "{service}: this file is password-protected";
          },
          [](const ServiceFault::TooManyRequests&) -> std::string_view {
            return "{service} asks to slow down; JVR will try again in a minute";
          },
          [](const ServiceFault::ServiceDown&) -> std::string_view {
            return "{service} is not responding; try again later";
          },
          [](const ServiceFault::TorrentUnavailable&) -> std::string_view {
            return "{service} can't get this torrent: nobody shares it, or its link can't be read";
          },
          [](const ServiceFault::UnsafeName&) -> std::string_view { return {}; },
          [](const ServiceFault::Other&) -> std::string_view { return {}; },
      },
      fault.value());
}

// The faults for which a proxy the user set is named as the first suspect, in network_sentence and
// again in tools_advice. Both must use the same group, or the problem would blame the proxy while
// the advice speaks of something else. Tls, HttpStatus, CutShort and Other stay outside it.
bool reach_fault(FaultClass c) {
  return c == FaultClass::Dns || c == FaultClass::ConnectionRefused || c == FaultClass::Reset ||
         c == FaultClass::Unreachable || c == FaultClass::Timeout;
}

// Chooses the sentence in three steps: a reach fault with an own proxy names the proxy, otherwise
// the fault class picks the sentence, and Other falls through to the general one at the end.
std::string network_sentence(const jvr_tools::Error& error, const jvr_tools::NetworkFailure& n) {
  std::optional<std::string> cause;
  // Only an Http error that carries an inner error has a cause to quote. The cause is used in the
  // last sentences alone, since the classes in the switch explain themselves.
  if (const auto* h = error.get_if<jvr_tools::Error::Http>(); h != nullptr && h->error) {
    cause = innermost_cause(*h->error);
  }
  // This comes before the switch because with a proxy in between the named host may not be at
  // fault. For example, a Timeout with a proxy set names the proxy, and the same Timeout without
  // one says that the host did not answer in time.
  if (reach_fault(n.fault)) {
    if (const auto proxy = own_proxy()) {
      return fill("could not connect through the proxy {proxy}", {{"proxy", ltr(*proxy)}});
    }
  }
  const std::string host = ltr(n.host);
  // A failure without an HTTP status gives an empty text here; just the HttpStatus sentences use
  // it.
  const std::string status = ltr(n.status ? std::to_string(*n.status) : std::string());
  switch (n.fault) {
    case FaultClass::Dns:
      return fill("{host} could not be found: no connection, or a network that blocks it",
                  {{"host", host}});
    case FaultClass::ConnectionRefused:
      return fill("{host} refused the connection: a firewall, or a network that blocks it",
                  {{"host", host}});
    case FaultClass::Reset:
      return fill("the connection to {host} was cut: a firewall, or a network that blocks it",
                  {{"host", host}});
    case FaultClass::Unreachable:
      return fill("{host} could not be reached: check the connection", {{"host", host}});
    case FaultClass::Timeout:
      return fill("{host} did not answer in time", {{"host", host}});
    case FaultClass::Tls:
      return fill(
          "the secure connection to {host} failed: an antivirus's web filter or a proxy may be "
          "reading HTTPS",
          {{"host", host}});
    case FaultClass::HttpStatus:
      // An empty status equals neither number, so it takes the plain "answered" sentence below.
      // 403 is treated like 429 here, as a sign of too many requests.
      if (n.status == 403 || n.status == 429) {
        return fill(
            "{host} refused the request ({status}): too many requests from your network "
            "for now",
            {{"host", host}, {"status", status}});
      }
      return fill("{host} answered {status}", {{"host", host}, {"status", status}});
    case FaultClass::CutShort:
      return fill("the download from {host} was cut short", {{"host", host}});
    // Leaves the switch for the two general sentences below, with the inner cause when there is
    // one.
    case FaultClass::Other:
      break;
  }
  if (cause) return fill("could not reach {host} ({cause})", {{"host", host}, {"cause", *cause}});
  return fill("could not reach {host}", {{"host", host}});
}

// A menu or page name as it sits inside a sentence: without trailing "." and "…".
std::string menu_name(std::string_view source) {
  // Translated first and trimmed afterwards, so the ending that is removed is the one the
  // translation really has.
  std::string text = tr(source);
  // Takes one ending per turn until neither is left: "Helpers..." loses its three dots in three
  // turns and becomes "Helpers". An empty text has no such ending and returns at once.
  for (;;) {
    if (text.ends_with('.')) {
      text.pop_back();
    } else if (text.ends_with("\u2026")) {
      // The ellipsis character takes three bytes in UTF-8, so the text must shrink by three, not
      // by one.
      text.resize(text.size() - 3);
    } else {
      return text;
    }
  }
}

}  // namespace

// The two faults that carry a text of their own are answered first; the rest get a fixed template
// that needs just the service's name.
std::string service(std::string_view service_name, const ServiceFault& fault) {
  // The sentence shows the file's name and leaves the service out. The name comes from the
  // torrent, so it passes through visible() before it is shown.
  if (const auto* u = fault.get_if<ServiceFault::UnsafeName>()) {
    return fill("A file of this torrent can't be saved safely: {name}",
                {{"name", ltr(kiln_text::visible(u->name))}});
  }
  // A fault without a sentence here shows the text it carries after the service's name.
  if (const auto* o = fault.get_if<ServiceFault::Other>()) {
    return fill("{service}: {message}", {{"service", service_name}, {"message", ltr(o->text)}});
  }
  return fill(service_template(fault), {{"service", service_name}});
}

// Gives one sentence for each kind of torrent error. The Engine text is returned as it is, without
// a pass through tr(), so it stays in the language it arrived in.
std::string torrent(const jvr_torrent::TorrentError& error) {
  return std::visit(
      Overload{
          [](const T::NotATorrent&) { return tr("this is not a magnet link or a .torrent file"); },
          [](const T::UnsafeName& u) {
            return fill(
                "this torrent has a file name that isn't safe to write, so it wasn't added: "
                "{name}",
                {{"name", ltr(kiln_text::visible(u.path))}});
          },
          [](const T::MetadataTimeout&) {
            return tr("no peer sent the torrent's file list in time");
          },
          [](const T::Unknown&) { return tr("this torrent is not in the list"); },
          [](const T::Engine& e) { return e.text; },
      },
      error.value());
}

std::string tools(const jvr_tools::Error& error) {
  // Network failures are answered before the visit, because they have sentences that name the
  // host, the status or the proxy. An Http error reaches its lambda below only when network()
  // gives nothing for it.
  if (const auto n = error.network()) return network_sentence(error, *n);
  using J = jvr_tools::Error;
  // Download and Adapter errors are handed to the functions that word those errors elsewhere in
  // this namespace. The lambdas without a declared return type must all yield std::string, or the
  // visit does not build.
  return std::visit(
      Overload{
          [](const J::Http& h) { return h.error ? http(*h.error) : tr("network error"); },
          [](const J::Io& i) {
            return fill("its files could not be written: {error}",
                        {{"error", os_text(i.error.message)}});
          },
          [](const J::BadSignature&) {
            return tr("the release's checksum list is not signed by its publisher's key");
          },
          [](const J::BadChecksum&) {
            return tr("the downloaded program doesn't match its signed checksum");
          },
          [](const J::Missing& m) {
            return fill("the release has no {what}", {{"what", m.what}});
          },
          [](const J::BadRelease& b) {
            return fill("its release information is not as expected: {detail}",
                        {{"detail", b.detail}});
          },
          [](const J::NotTheProgram& p) {
            return fill("this program isn't {name}", {{"name", p.name}});
          },
          [](const J::TooOld& o) {
            return fill("{name} {version} is too old: JVR needs {oldest} or newer",
                        {{"name", o.name}, {"version", o.version}, {"oldest", o.oldest}});
          },
          [](const J::Download& d) { return describe(d.error); },
          [](const J::Adapter& a) { return adapter(a.error); },
          [](const J::NotInstallable& n) {
            return fill(
                "this build cannot install {name}: it has no key to check its releases with; a "
                "{name} on PATH is used instead",
                {{"name", n.name}});
          },
      },
      error.value());
}

// Gives a next step only where the user has one: for a bad checksum or a network failure. Other
// errors return no advice, and tools_and_advice then shows the problem alone. The tests run from
// the narrowest case to the widest, so their order decides the text.
std::optional<std::string> tools_advice(const jvr_tools::Error& error, std::string_view name) {
  // The menu names are translated separately and put into the advice, so the advice uses the same
  // translated words as these menu entries, without their dots.
  const std::string helpers = menu_name("Helpers...");
  const std::string other = menu_name("Use another program...");
  const std::string proxy = menu_name("Proxy / Socks");
  // Offers all four values to each sentence, though a sentence may use fewer: the checksum advice
  // has no {proxy}.
  const auto with = [&](std::string_view source) {
    return fill(source, {{"name", name}, {"helpers", helpers}, {"other", other}, {"proxy", proxy}});
  };
  // Must stand before the network test, which would return no advice for an error that is not a
  // network failure.
  if (error.get_if<jvr_tools::Error::BadChecksum>() != nullptr) {
    return with(
        "Try again later, or download {name} yourself and choose it in {helpers} → {other}.");
  }
  const auto n = error.network();
  if (!n) return std::nullopt;
  // Without an own proxy a reach fault passes the tests below as well and ends at the last advice,
  // which suggests setting one.
  if (reach_fault(n->fault) && own_proxy()) {
    return with(
        "Check the proxy in Options → {proxy}, or download {name} yourself and choose it in "
        "{helpers} → {other}.");
  }
  // Must come before the general HttpStatus test below, which would also match. A 429 says to wait
  // an hour, while a 503 goes on to "try again later".
  if (n->fault == FaultClass::HttpStatus && (n->status == 403 || n->status == 429)) {
    return with(
        "Try again in an hour, or download {name} yourself and choose it in {helpers} → {other}.");
  }
  if (n->fault == FaultClass::HttpStatus || n->fault == FaultClass::CutShort) {
    return with(
        "Try again later, or download {name} yourself and choose it in {helpers} → {other}.");
  }
  // What arrives here is a reach fault without an own proxy, a Tls fault or an Other fault.
  return with(
      "If you use a proxy, set it in Options → {proxy}. Or download {name} yourself and choose it "
      "in {helpers} → {other}.");
}

std::string tools_and_advice(const jvr_tools::Error& error, std::string_view name) {
  // The sentences of tools() end without a full stop; the joining template below adds it. A
  // sentence that brought its own would show two.
  const std::string problem = tools(error);
  const auto advice = tools_advice(error, name);
  if (!advice) return problem;
  return fill("{problem}. {advice}", {{"problem", problem}, {"advice", *advice}});
}

// Gives the proxy as "host:port" for use in messages, or nothing when the settings hold no manual
// proxy that applies to HTTPS. Host proxy.lan with port 8080 becomes "proxy.lan:8080". Only these
// two parts are returned, so a login in the proxy's address does not appear in a message.
std::optional<std::string> own_proxy() {
  const auto options = settings::own_net();
  const auto* manual = options.proxy.get_if<jvr_engine::download::Proxy::Manual>();
  // A manual proxy that is not used for HTTPS is left out, so it is not blamed for a failure.
  if (manual == nullptr || !manual->https) return std::nullopt;
  const auto address = jvr_engine::url::Url::parse(manual->url);
  // An address that does not parse, or has no host, counts as no proxy, and the messages then name
  // the remote host instead.
  if (!address || address->host().empty()) return std::nullopt;
  const std::uint16_t port = address->port_or_default();
  // Port 0 stands for no known port here, so the host is shown alone instead of with ":0".
  if (port == 0) return address->host();
  return address->host() + ":" + std::to_string(port);
}

}  // namespace skerrydownloadmanager::errors
