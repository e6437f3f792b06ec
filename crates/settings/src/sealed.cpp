/*
 * Turns a secret into the text stored for it and back again. When opening, the prefix decides: a
 * keychain text goes to the secrets vault, a dpapi text is base64 around bytes the platform
 * sealed, and a text with no known prefix is returned unchanged. While secrets are prepared, open
 * and serialize both pass the text through as it is.
 */
#include "skerrydownloadmanager/settings/sealed.hpp"

#include "kiln_text/base64.hpp"
#include "jvr_platform/user_seal.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/secrets/prepared.hpp"
#include "skerrydownloadmanager/secrets/vault.hpp"

namespace skerrydownloadmanager::settings::sealed {
namespace {

constexpr std::string_view kDpapi = "dpapi:";
constexpr std::string_view kKeychain = "keychain:";
constexpr std::string_view kPlain = "plain:";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A sealed text that does not open here (another user's or computer's) reads as empty; the
// log says so, without the text itself.
std::string unseal(std::string_view text) {
  const auto fail = [](std::string_view why) {
    secrets::global().log("sign-ins: a sealed sign-in can't be opened here (" + std::string(why) +
                          "); it reads as empty");
    return std::string();
  };
  const auto blob = kiln_text::base64_decode(text.substr(kDpapi.size()));
  if (!blob) return fail("not base64");
  const auto plain = jvr_platform::UserSeal::standard().open(*blob);
  if (!plain) return fail(plain.error());
  std::string secret(plain->begin(), plain->end());
  if (!kiln_text::valid_utf8(secret)) return fail("not UTF-8");
  return secret;
}

}  // namespace

std::optional<std::string> seal(std::string_view secret) {
  // An empty secret stays empty, without a prefix, so an unset sign-in never reaches the
  // platform's sealing.
  if (secret.empty()) return std::string();
  const auto sealed = jvr_platform::UserSeal::standard().seal(bytes_of(secret));
  if (!sealed) return std::nullopt;
  return std::string(kDpapi) + kiln_text::base64_encode(*sealed);
}

// Undoes the escape for a secret that itself looks like a stored form: "plain:keychain:x" gives
// "keychain:x". "plain:x" is no escape, so open returns it whole.
std::optional<std::string> escaped(std::string_view text) {
  if (!text.starts_with(kPlain)) return std::nullopt;
  const std::string_view rest = text.substr(kPlain.size());
  if (rest.starts_with(kKeychain) || rest.starts_with(kPlain)) return std::string(rest);
  return std::nullopt;
}

std::string open(std::string_view text) {
  if (secrets::is_prepared()) return std::string(text);
  if (text.size() >= kKeychain.size() && text.starts_with(kKeychain)) {
    return secrets::global().open(text);
  }
  if (auto behind = escaped(text)) return std::move(*behind);
  if (text.starts_with(kDpapi)) return unseal(text);
  return std::string(text);
}

std::string serialize(const std::string& secret) {
  if (secrets::is_prepared()) return secret;
  // If sealing fails, the empty text is written and the secret doesn't reach the output in the
  // clear.
  return seal(secret).value_or(std::string());
}

}  // namespace skerrydownloadmanager::settings::sealed
