/*
 * Moves a sign-in between a download's address, its Authorization header and a sealed text for the
 * resume state. One function takes it out of the address and seals it; the other opens the sealed
 * text for a resumed run. Both go through authorize(), so a header the user gave wins.
 */
#include "download/login.hpp"

#include <span>
#include <string_view>

#include "jvr_platform/user_seal.hpp"
#include "kiln_text/base64.hpp"

namespace jvr_cli {
namespace {

namespace url = jvr_engine::url;

// The form the download list seals its sign-ins in.
constexpr std::string_view kSealed = "dpapi:";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void authorize(jvr_engine::http::Headers& headers, std::string_view user_and_password) {
  if (headers.contains("Authorization")) return;
  headers.set("Authorization", "Basic " + kiln_text::base64_encode(user_and_password));
}

}  // namespace

std::optional<std::string> take_login(url::Url& address, jvr_engine::http::Headers& headers) {
  if (!address.password()) return std::nullopt;
  // Decoded before joining, so `us%40r` with `p` becomes `us@r:p`.
  const std::string login =
      url::percent_decode(address.username()) + ":" + url::percent_decode(*address.password());
  authorize(headers, login);
  // Done before sealing is tried, so the address loses its credentials even when no sealed form
  // comes back.
  address = address.without_credentials();
  auto sealed = jvr_platform::UserSeal::standard().seal(bytes_of(login));
  if (!sealed) return std::nullopt;
  return std::string(kSealed) + kiln_text::base64_encode(*sealed);
}

void give_login(const std::optional<std::string>& sealed, jvr_engine::http::Headers& headers) {
  // A text without the prefix is ignored, not decoded.
  if (!sealed || !sealed->starts_with(kSealed)) return;
  const auto blob = kiln_text::base64_decode(std::string_view(*sealed).substr(kSealed.size()));
  if (!blob) return;
  const auto login = jvr_platform::UserSeal::standard().open(*blob);
  if (!login) return;
  authorize(headers, std::string_view(reinterpret_cast<const char*>(login->data()), login->size()));
}

}  // namespace jvr_cli
