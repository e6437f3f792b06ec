/*
 * Starts, feeds and ends the private torrent session. The folder is made first and the engine is
 * started over it; close() undoes this in the opposite order. Starting and stopping block, so the
 * two coroutines here run them on a worker.
 */
#include "jvr_cli/torrents/session.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "jvr_engine/rt/runtime.hpp"

namespace jvr_cli {
namespace {

jvr_torrent::Config config_in(const std::filesystem::path& folder) {
  auto config = jvr_torrent::Config::in(folder);
#ifdef JVR_TEST_HOOKS
  // The checks' peers are on this computer: nothing may reach past it.
  if (std::getenv("JVR_TEST_TORRENT_LOOPBACK") != nullptr) {
    config.dht = false;
    config.lsd = false;
    config.upnp = false;
    config.bind = jvr_torrent::Bind{"127.0.0.1"};
  }
#endif
  return config;
}

std::expected<PrivateSession, Failure> start_session() {
  auto folder = jvr_platform::TempFolder::make("jvr-torrent-");
  if (!folder) {
    return std::unexpected(Failure::Message{"couldn't make a folder for the torrent session",
                                            {folder.error().message()}});
  }
  auto started = jvr_torrent::Torrents::start(config_in(folder->path()));
  if (!started) return std::unexpected(Failure::of(started.error().text()));
  return PrivateSession(std::move(*folder), std::move(*started));
}

}  // namespace

void PrivateSession::close() {
  // close() can run twice, once when asked and again from the destructor, and a moved-from session
  // has no engine: null skips the stop. The stop comes before the folder's removal because the
  // session still saves into it.
  if (torrents_) {
    torrents_->stop();
    torrents_.reset();
  }
  folder_.remove();
}

asio::awaitable<std::expected<PrivateSession, Failure>> torrents() {
  co_return co_await jvr_engine::rt::blocking(start_session);
}

std::expected<jvr_torrent::Source, Failure> torrent_source(std::string_view text) {
  // Whatever isn't taken as a magnet link is treated as a path, so a mistyped link is reported as
  // a file that couldn't be read.
  if (auto magnet = jvr_torrent::Source::magnet(text)) return std::move(*magnet);
  const std::filesystem::path path{std::string(text)};
  auto bytes = jvr_torrent::read_file(path);
  if (!bytes) {
    return std::unexpected(
        Failure::Message{"couldn't read " + path.string(), {bytes.error().message}});
  }
  return jvr_torrent::Source{jvr_torrent::Source::File{std::move(*bytes)}};
}

asio::awaitable<void> close(PrivateSession& session) {
  co_await jvr_engine::rt::blocking([&session] { session.close(); });
}

}  // namespace jvr_cli
