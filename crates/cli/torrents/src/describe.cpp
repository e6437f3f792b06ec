/*
 * Opens a private session, reads the source and looks up its description, then hands session and
 * description over together. Once a session exists, each way out that isn't a success goes through
 * finish(), which closes it before the result is known.
 */
#include "describe.hpp"

#include <chrono>
#include <utility>

#include "jvr_engine/rt/runtime.hpp"

namespace jvr_cli {
namespace {

// A magnet link answers once peers have sent the file list.
constexpr auto kListLimit = std::chrono::seconds(180);

}  // namespace

asio::awaitable<std::expected<void, Failure>> finish(PrivateSession& session,
                                                     std::expected<void, Failure> result,
                                                     const Interrupts& interrupts) {
  co_await close(session);
  // Asked after the close, so that an interrupt during the wind-down counts too.
  if (interrupts.raised()) co_return std::unexpected(Failure(Interrupted{}));
  co_return result;
}

asio::awaitable<std::expected<Described, Failure>> describe(std::string_view text,
                                                            const Interrupts& interrupts) {
  auto session = co_await torrents();
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto source = torrent_source(text);
  if (!source) {
    auto ended = co_await finish(*session, std::unexpected(std::move(source.error())), interrupts);
    co_return std::unexpected(std::move(ended.error()));
  }
  auto meta = co_await jvr_engine::rt::blocking(
      [&] { return session->torrents().metadata(*source, kListLimit, interrupts.lookup()); });
  if (!meta || interrupts.raised()) {
    // Starts as a success: when the look-up worked but an interrupt came, finish() turns it into
    // Interrupted. Either way `ended` holds an error, which the line after relies on.
    std::expected<void, Failure> failed;
    if (!meta) failed = std::unexpected(Failure::of(meta.error().text()));
    auto ended = co_await finish(*session, std::move(failed), interrupts);
    co_return std::unexpected(std::move(ended.error()));
  }
  co_return Described{std::move(*session), std::move(*meta)};
}

}  // namespace jvr_cli
