#pragma once
// The command line's debrid accounts and proxy: every question reads the saved settings afresh,
// and the accounts ask their services through a registry of their own. Include only in asynchronous
// code: it brings Asio with it.

#include <string>
#include <vector>

#include "jvr_cli/accounts/accounts.hpp"
#include "jvr_debrid/account.hpp"

namespace skerrydownloadmanager::debrid {

class CliAccounts final : public jvr_cli::Accounts {
 public:
  asio::awaitable<jvr_cli::AccountAnswer> unlocker(
      jvr_engine::url::Url address, jvr_engine::download::Options options) const override;
  // The options' proxy; a script named by its address is fetched for this command.
  asio::awaitable<jvr_engine::download::Proxy> proxy() const override;
};

// The enabled accounts whose secrets read, from the list file or the first of its copies that
// reads; none when routing through accounts is off or nothing reads.
std::vector<jvr_debrid::Account> saved_accounts();

}  // namespace skerrydownloadmanager::debrid
