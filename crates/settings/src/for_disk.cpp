/*
 * Makes the copy of the settings that goes into the list file, with each plain secret replaced by
 * the text the vault batch returns for it. A secret the batch can't place is blanked in the copy
 * and its description collected, from which notice() builds the user's message. finish() closes
 * the batch once everything has been placed.
 */
#include "skerrydownloadmanager/settings/for_disk.hpp"

#include <array>
#include <cstdio>

#include "kiln_i18n/fill.hpp"
#include "kiln_text/fnv.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/secrets/vault.hpp"
#include "skerrydownloadmanager/settings/sealed.hpp"

namespace skerrydownloadmanager::settings {
namespace {

constexpr std::string_view kProduct = "Skerry Download Manager: ";

// Indexed by the account's service value, so the order must follow that enum.
constexpr std::array<std::string_view, 5> kServiceNames = {"Real-Debrid", "AllDebrid", "Premiumize",
                                                           "TorBox", "Mega-Debrid"};

std::optional<std::string> seal_text(const std::string& secret) {
  return sealed::seal(secret);
}

}  // namespace

std::string login_key(std::string_view site, std::string_view user) {
  // The newline keeps the two parts apart: without it, site "ab" with user "c" would hash like "a"
  // with "bc".
  const std::uint64_t hash = kiln_text::Fnv1a{}.add(site).add("\n").add(user).value();
  // Sixteen hexadecimal digits and the terminator.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return "login/" + std::string(digits);
}

std::optional<std::string> ForDisk::notice() const {
  if (unsaved.empty()) return std::nullopt;
  std::string names;
  for (const auto& name : unsaved)
    names += (names.empty() ? "" : ", ") + name;
  return kiln_i18n::fill(
      i18n::t("These sign-ins couldn't be sealed, so they weren't saved: {names}. They stay in "
              "use until the program ends."),
      {{"names", names}});
}

ListSealing::ListSealing(secrets::Vault& vault) : batch_(vault) {}

ListSealing::~ListSealing() {
  // Closes the batch when the owner leaves early without calling finish().
  if (!finished_) finish();
}

void ListSealing::finish() {
  // Set before the call, so that if it throws, the destructor doesn't try again.
  finished_ = true;
  batch_.finish();
}

std::optional<std::string> ListSealing::item_password(std::uint64_t id, std::string_view user,
                                                      const std::string& password) {
  // The entry is named by the id alone, such as item/7, so a changed user name keeps the same
  // entry.
  return batch_.place("item/" + std::to_string(id),
                      std::string(kProduct) + std::string(i18n::t("download")) + " " +
                          std::to_string(id) + " (" + std::string(user) + ")",
                      password, seal_text);
}

ForDisk ListSealing::settings(const Settings& settings) {
  // Works on a copy; the live settings keep their plain secrets and stay usable.
  ForDisk out{settings, {}};
  const auto place = [&](std::string_view name, const std::string& description,
                         std::string& secret) {
    auto stored = batch_.place(name, std::string(kProduct) + description, secret, seal_text);
    if (stored) {
      secret = std::move(*stored);
      return;
    }
    // Never a plain fallback: the file goes without it and the user is told.
    out.unsaved.push_back(description);
    secret.clear();
  };

  Settings& s = out.settings;
  place("proxy", std::string(i18n::t("proxy server")) + " " + s.proxy_host + ":" + s.proxy_port,
        s.proxy_pass);
  for (auto& account : s.debrid_accounts) {
    // The account's id names the entry, so editing the user changes only the description.
    place("debrid/" + std::to_string(account.id),
          std::string(kServiceNames[static_cast<std::size_t>(account.service)]) + " (" +
              account.user + ")",
          account.secret);
  }
  for (auto& login : s.site_logins)
    place(login_key(login.site, login.user), login.site + " (" + login.user + ")", login.password);
  return out;
}

ForDisk Settings::for_disk() const {
  return for_disk(secrets::global());
}

ForDisk Settings::for_disk(secrets::Vault& vault) const {
  ListSealing sealing(vault);
  ForDisk out = sealing.settings(*this);
  // Comes after every secret has been placed, and before the copy is handed out.
  sealing.finish();
  return out;
}

}  // namespace skerrydownloadmanager::settings
