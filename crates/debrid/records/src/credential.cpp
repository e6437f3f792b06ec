/*
 * Turns a credential into one JSON object and back, with the "kind" tag deciding which other
 * fields belong to it. Writing visits the alternative held; reading parses the text, checks the
 * tag, then collects that kind's fields through one shared helper. The two directions spell out
 * their keys separately, so a renamed key has to change in both, or text already saved stops
 * reading back.
 */
#include "jvr_debrid/credential.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "kiln_json/json_read.hpp"

namespace jvr_debrid {
namespace {

using Json = nlohmann::ordered_json;
using Failure = std::unexpected<std::string>;

// The fields of one variant, in their written order, read as required texts.
template <std::size_t N>
std::expected<std::array<std::string, N>, std::string> fields(
    const kiln_json::Value& object, const std::array<std::string_view, N>& names) {
  // Stops at the first name that is absent or not text, so the order of names also decides which
  // error is reported.
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) {
    auto found = object.find(names[i]);
    if (found == object.end()) return Failure("missing field `" + std::string(names[i]) + "`");
    auto text = kiln_json::as_text(*found);
    if (!text) return Failure(text.error() + " for field `" + std::string(names[i]) + "`");
    out[i] = std::move(*text);
  }
  return out;
}

}  // namespace

std::string Credential::json() const {
  // The ordered JSON type keeps insertion order, which is what puts the tag first.
  Json out = Json::object();
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Token>) {
          out["kind"] = "token";
          out["token"] = v.token;
        } else if constexpr (std::is_same_v<V, Oauth>) {
          out["kind"] = "oauth";
          out["client_id"] = v.client_id;
          out["client_secret"] = v.client_secret;
          out["refresh_token"] = v.refresh_token;
        } else {
          // Takes whatever is neither Token nor Oauth, so a fourth alternative needs its own
          // branch above.
          out["kind"] = "login";
          out["user"] = v.user;
          out["password"] = v.password;
        }
      },
      value_);
  // Bytes that are not UTF-8 cannot travel in JSON; they are replaced rather than fail.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<Credential, std::string> Credential::read(std::string_view text) {
  auto parsed = kiln_json::parse(text);
  if (!parsed) return Failure(parsed.error());
  const kiln_json::Value& v = *parsed;
  if (!v.is_object())
    return Failure("invalid type: " + kiln_json::describe(v) + ", expected a map");
  auto kind = v.find("kind");
  if (kind == v.end()) return Failure("missing field `kind`");
  auto name = kiln_json::as_text(*kind);
  if (!name) return Failure(name.error() + " for field `kind`");
  // The tag is compared with case: "Token" matches no branch and ends in the unknown variant
  // error.
  if (*name == "token") {
    auto f = fields<1>(v, {"token"});
    if (!f) return Failure(f.error());
    return Credential(Token{std::move((*f)[0])});
  }
  if (*name == "oauth") {
    auto f = fields<3>(v, {"client_id", "client_secret", "refresh_token"});
    if (!f) return Failure(f.error());
    // The positions follow the order of the names asked for above.
    return Credential(Oauth{std::move((*f)[0]), std::move((*f)[1]), std::move((*f)[2])});
  }
  if (*name == "login") {
    auto f = fields<2>(v, {"user", "password"});
    if (!f) return Failure(f.error());
    return Credential(Login{std::move((*f)[0]), std::move((*f)[1])});
  }
  return Failure("unknown variant `" + *name + "`, expected one of `token`, `oauth`, `login`");
}

}  // namespace jvr_debrid
