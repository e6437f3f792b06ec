#pragma once
// The two subcommands that download in this process. Include only in asynchronous code: this
// header brings Asio with it.

#include <expected>
#include <memory>

#include <asio/awaitable.hpp>

#include "jvr_cli/accounts/accounts.hpp"
#include "jvr_cli/cli/cli.hpp"
#include "jvr_cli/failure/failure.hpp"

namespace jvr_cli {

asio::awaitable<std::expected<void, Failure>> get(Cmd::Get command,
                                                  std::shared_ptr<const Accounts> accounts,
                                                  bool json);

// Continues from the state file; the accounts are asked only when the file reads.
asio::awaitable<std::expected<void, Failure>> resume(Cmd::Resume command,
                                                     std::shared_ptr<const Accounts> accounts,
                                                     bool json);

}  // namespace jvr_cli
