#pragma once
// The two subcommands that download in this process. Include only in asynchronous code: this
// header brings Asio with it.

#include <expected>
#include <memory>

#include <asio/awaitable.hpp>

#include "jvr_cli/accounts/accounts.hpp"
#include "jvr_cli/cli/cli.hpp"
#include "jvr_cli/failure/failure.hpp"
#include "jvr_engine/download/proxy.hpp"

namespace jvr_cli {

// The proxy of the program's saved options, which every subcommand that reaches the network
// goes through; the system's without accounts.
asio::awaitable<jvr_engine::download::Proxy> saved_proxy(
    const std::shared_ptr<const Accounts>& accounts);

asio::awaitable<std::expected<void, Failure>> get(Cmd::Get command,
                                                  std::shared_ptr<const Accounts> accounts,
                                                  bool json);

// Continues from the state file; the accounts are asked only when the file reads.
asio::awaitable<std::expected<void, Failure>> resume(Cmd::Resume command,
                                                     std::shared_ptr<const Accounts> accounts,
                                                     bool json);

}  // namespace jvr_cli
