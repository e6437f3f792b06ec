#pragma once
// Asking a link unlocker for a download's direct link, with its progress in the run's events.
// Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <optional>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// The unlocker's answer unchanged; with a run, its progress lines become events and its
// fraction the snapshot's service status, and a link found is logged.
asio::awaitable<unlock::UnlockResult> unlock_noted(std::shared_ptr<const unlock::Unlocker> unlocker,
                                                   url::Url address,
                                                   std::shared_ptr<Shared> shared);

// unlock_noted for an http or https address without a POST body when the options name an
// unlocker; a fault becomes Refused with the service's name. Otherwise no direct link.
asio::awaitable<std::expected<std::optional<unlock::Unlocked>, Error>> unlock_origin(
    const Options& options, url::Url address, std::shared_ptr<Shared> shared);

}  // namespace jvr_engine::download
