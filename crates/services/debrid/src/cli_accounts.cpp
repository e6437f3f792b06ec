/*
 * Answers the command line's questions about accounts and proxy from settings read off the disk at
 * each call. The unlocker question turns the saved accounts into a registry made for that call,
 * has it fetch the host lists, and only then looks the address up. The proxy question needs the
 * settings alone, and fetches a proxy script when they name one.
 */
#include "skerrydownloadmanager/debrid/cli_accounts.hpp"

#include <filesystem>
#include <optional>
#include <utility>

#include "jvr_debrid/debrid.hpp"
#include "jvr_debrid/services.hpp"
#include "skerrydownloadmanager/pacfetch/fetch.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"

namespace skerrydownloadmanager::debrid {
namespace {

using jvr_cli::AccountAnswer;

std::optional<settings::Settings> saved_settings() {
  const auto list = store::path();
  if (!list) return std::nullopt;
  if (auto read = store::settings_only(*list)) return read;
  // The first copy that reads answers alone; nothing is merged. With the list and its backup
  // damaged, generation 1 decides and generation 2 is not opened.
  for (const auto& copy : {store::backup_path(*list), store::generation_path(*list, 1),
                           store::generation_path(*list, 2)}) {
    if (auto read = store::settings_only(copy)) return read;
  }
  return std::nullopt;
}

// What a failed host-list fetch says of the service: "unsupported", or the fault's English.
std::string refresh_fault(const jvr_debrid::Fault& fault) {
  if (const auto* served = fault.fault()) return served->text();
  return "unsupported";
}

}  // namespace

std::vector<jvr_debrid::Account> saved_accounts() {
  const auto read = saved_settings();
  std::vector<jvr_debrid::Account> out;
  // Unreadable settings and routing switched off both give an empty list, on which unlocker()
  // stops before it builds a client.
  if (!read || !read->debrid_on) return out;
  for (const auto& saved : read->debrid_accounts) {
    if (!saved.enabled) continue;
    if (auto account = saved.account()) out.push_back(std::move(*account));
  }
  return out;
}

asio::awaitable<jvr_engine::download::Proxy> CliAccounts::proxy() const {
  using jvr_engine::download::Proxy;
  const auto read = saved_settings();
  if (!read) co_return Proxy::System{};
  // The window fetches its script in the background; a command fetches it before it starts.
  if (read->proxy_mode == 2) {
    auto fetching = pacfetch::fetch_script(read->proxy_script, jvr_engine::net::Route{});
    auto fetched = co_await std::move(fetching);
    // A script that can't be fetched leaves the system's proxy, so the command still goes on.
    if (!fetched) co_return Proxy::System{};
    co_return Proxy::Pac{std::make_shared<const std::string>(std::move(*fetched))};
  }
  co_return read->proxy();
}

asio::awaitable<AccountAnswer> CliAccounts::unlocker(jvr_engine::url::Url address,
                                                     jvr_engine::download::Options options) const {
  auto accounts = saved_accounts();
  if (accounts.empty()) co_return AccountAnswer::NoUnlocker{};
  // The download's own options carry the command's proxy, name resolution and adapter.
  options.unlocker = nullptr;
  // Named, not a temporary: GCC 12 may destroy a temporary of an awaited call twice.
  auto creating = jvr_debrid::Http::create(std::move(options), jvr_debrid::Services::defaults());
  auto http = co_await std::move(creating);
  if (!http) co_return AccountAnswer::Failed{std::move(http.error())};
  const jvr_debrid::Debrid registry;
  registry.set_accounts(std::move(accounts), std::move(*http));
  const auto refreshed = co_await registry.refresh_hosts();
  // Asked even after a failed refresh: the failure counts only when no account takes the address.
  if (auto unlocker = registry.unlocker_for(address)) {
    co_return AccountAnswer::Through{std::move(unlocker)};
  }
  // With the lists fetched, no match is a plain no. After a failure it may only mean a missing
  // list, so the answer names the service and its fault.
  if (refreshed) co_return AccountAnswer::NoUnlocker{};
  const auto& [service, fault] = refreshed.error();
  co_return AccountAnswer::Failed{std::string(jvr_debrid::display_name(service)) +
                                  " didn't say which file hosts it takes (" + refresh_fault(fault) +
                                  ")"};
}

}  // namespace skerrydownloadmanager::debrid
