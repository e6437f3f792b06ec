/*
 * Turns a saved debrid account into the form the debrid library takes, and gives accounts and site
 * logins their JSON form. Both send their secret through SealedSecret, which opens it on reading
 * and seals it on writing, so memory holds the plain text and the JSON does not.
 */
#include "skerrydownloadmanager/settings/debrid_account.hpp"

#include "records.hpp"
#include "skerrydownloadmanager/settings/sealed.hpp"

namespace skerrydownloadmanager::settings {

// Gives nothing when the secret can't be read as a credential. The enabled switch is not consulted
// here, so a caller that cares must test it.
std::optional<jvr_debrid::Account> DebridAccount::account() const {
  auto credential = jvr_debrid::Credential::read(secret);
  if (!credential) return std::nullopt;
  return jvr_debrid::Account{std::move(*credential), id, service};
}

}  // namespace skerrydownloadmanager::settings

namespace skerrydownloadmanager::settings::codec {
namespace {

// This order is also the element order of the array form, so a new field belongs at the end.
constexpr std::array<Field<DebridAccount>, 6> kAccount = {
    field<&DebridAccount::id>("id"),
    field<&DebridAccount::service>("service"),
    field<&DebridAccount::enabled>("enabled"),
    field<&DebridAccount::user>("user"),
    field<&DebridAccount::state>("state"),
    field<&DebridAccount::secret, SealedSecret>("secret"),
};

}  // namespace

Read<std::string> SealedSecret::read(const Value& v) {
  auto text = kiln_json::as_text(v);
  // A value that is not text fails before any opening is tried.
  if (!text) return text;
  return sealed::open(*text);
}

Out SealedSecret::write(const std::string& secret) {
  return sealed::serialize(secret);
}

Read<DebridAccount> Codec<DebridAccount>::read(const Value& v) {
  // Starts from a default account and accepts the array form; unknown keys are ignored.
  return read_record<DebridAccount>(v, kAccount, {}, {"struct DebridAccount", true});
}

Out Codec<DebridAccount>::write(const DebridAccount& r) {
  return write_record<DebridAccount>(r, kAccount);
}

// [site, user, password]: exactly three texts.
Read<SiteLogin> Codec<SiteLogin>::read(const Value& v) {
  constexpr std::string_view kExpected = "a tuple of size 3";
  if (!v.is_array()) return invalid_type(v, kExpected);
  if (v.size() != 3) return invalid_length(v.size(), kExpected);
  auto site = Codec<std::string>::read(v[0]);
  if (!site) return std::unexpected(std::move(site.error()));
  auto user = Codec<std::string>::read(v[1]);
  if (!user) return std::unexpected(std::move(user.error()));
  auto password = SealedSecret::read(v[2]);
  if (!password) return std::unexpected(std::move(password.error()));
  return SiteLogin{std::move(*site), std::move(*user), std::move(*password)};
}

Out Codec<SiteLogin>::write(const SiteLogin& r) {
  // Site and user stay readable; only the password is sealed.
  return Out::array({r.site, r.user, SealedSecret::write(r.password)});
}

}  // namespace skerrydownloadmanager::settings::codec
