#pragma once
// The first steps of torrent-info and torrent-get: the private session, the source and the
// torrent's description.

#include <expected>
#include <string_view>

#include <asio/awaitable.hpp>

#include "jvr_cli/failure/failure.hpp"
#include "jvr_cli/torrents/interrupts.hpp"
#include "jvr_cli/torrents/session.hpp"
#include "jvr_torrent/meta.hpp"

namespace jvr_cli {

struct Described {
  PrivateSession session;
  jvr_torrent::Meta meta;
};

// A failure here has put the session away already; an interrupt is Interrupted.
asio::awaitable<std::expected<Described, Failure>> describe(std::string_view source,
                                                            const Interrupts& interrupts);

// Puts the session away and hands the result on; an interrupt that came meanwhile wins.
asio::awaitable<std::expected<void, Failure>> finish(PrivateSession& session,
                                                     std::expected<void, Failure> result,
                                                     const Interrupts& interrupts);

}  // namespace jvr_cli
