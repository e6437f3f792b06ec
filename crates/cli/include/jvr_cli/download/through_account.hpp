#pragma once
// Include only in asynchronous code: this header brings Asio with it.

#include <memory>

#include <asio/awaitable.hpp>

#include "jvr_cli/accounts/accounts.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_cli {

// The options with the unlocker of the account that takes the address. Without accounts, or
// with `direct`, they come back unchanged; a failed question is a warning, never a failure.
asio::awaitable<jvr_engine::download::Options> through_account(
    jvr_engine::download::Options options, std::shared_ptr<const Accounts> accounts,
    jvr_engine::url::Url address, bool direct, bool json);

}  // namespace jvr_cli
