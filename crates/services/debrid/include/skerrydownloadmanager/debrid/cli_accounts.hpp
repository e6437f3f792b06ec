#pragma once
// The command line's debrid accounts: every question reads the saved accounts afresh and asks
// their services through a registry of its own. Include only in asynchronous code: it brings
// Asio with it.

#include <string>
#include <vector>

#include "jvr_cli/accounts/accounts.hpp"
#include "jvr_debrid/account.hpp"

namespace skerrydownloadmanager::debrid {

class CliAccounts final : public jvr_cli::Accounts {
 public:
  asio::awaitable<jvr_cli::AccountAnswer> unlocker(
      jvr_engine::url::Url address, jvr_engine::download::Options options) const override;
};

// The enabled accounts whose secrets read, from the list file or the first of its copies that
// reads; none when routing through accounts is off or nothing reads.
std::vector<jvr_debrid::Account> saved_accounts();

}  // namespace skerrydownloadmanager::debrid
