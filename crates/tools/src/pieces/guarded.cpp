/*
 * Wraps a client's redirect rules so that each hop passes an address check and a credential
 * filter. The policy notes a refusal in a slot it shares with the check, which then hands the
 * error over; rules the client already had still apply to permitted addresses.
 */
#include "guarded.hpp"

#include <memory>
#include <optional>

#include "jvr_tools/pieces.hpp"

namespace jvr_tools::pieces {

namespace http = jvr_engine::http;
using jvr_engine::url::Url;

http::Headers for_origin(const http::Headers& headers, const Url& home, const Url& to) {
  if (home.scheme() == to.scheme() && home.host() == to.host() &&
      home.port_or_default() == to.port_or_default()) {
    return headers;
  }
  http::Headers out = headers;
  out.remove("Cookie");
  out.remove("Authorization");
  out.remove("Proxy-Authorization");
  return out;
}

http::RedirectRules guarded_rules(const jvr_engine::download::DownloadClient& client,
                                  const Url& home) {
  http::RedirectRules rules = client.rules();
  // The policy only records the refusal; the check, asked next, fails the request with it.
  auto refusal = std::make_shared<std::optional<http::ClientError>>();
  // The capture copies the earlier policy before the assignment replaces it.
  rules.policy = [policy = rules.policy, refusal](const http::Redirect& redirect) {
    if (!web_address(redirect.next)) {
      http::ClientError error;
      error.kind = http::ErrorKind::Redirect;
      error.causes.push_back(
          http::Cause::Other{"a redirect to an address that is not http or https was refused"});
      *refusal = std::move(error);
      return http::RedirectDecision::Follow;
    }
    return policy ? policy(redirect) : http::within_limit(redirect);
  };
  rules.check = [check = rules.check,
                 refusal](const Url& next) -> std::optional<http::ClientError> {
    // Taking the error out empties the slot, so it can't fail a later hop.
    if (*refusal) return std::exchange(*refusal, std::nullopt);
    return check ? check(next) : std::nullopt;
  };
  // Compares with the stream's origin and ignores the address being left.
  rules.scope = [home](const http::Headers& headers, const Url&, const Url& to) {
    return for_origin(headers, home, to);
  };
  return rules;
}

}  // namespace jvr_tools::pieces
