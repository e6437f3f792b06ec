#pragma once
// The private torrent session of one command: a session of its own over a new temporary folder,
// so that nothing of the window's session, its listen port or resume records is touched or
// carried from one run to the next.

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include <asio/awaitable.hpp>

#include "jvr_cli/failure/failure.hpp"
#include "jvr_platform/temp_folder.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/torrents.hpp"

namespace jvr_cli {

class PrivateSession {
 public:
  PrivateSession(jvr_platform::TempFolder folder, std::shared_ptr<jvr_torrent::Torrents> torrents)
      : folder_(std::move(folder)), torrents_(std::move(torrents)) {}
  PrivateSession(PrivateSession&&) = default;
  PrivateSession& operator=(PrivateSession&&) = delete;
  // Drops the session, then its folder.
  ~PrivateSession() { close(); }

  jvr_torrent::Torrents& torrents() const { return *torrents_; }
  const std::filesystem::path& folder() const { return folder_.path(); }
  // Stops the session and removes its folder. Blocks while the session saves and winds down.
  void close();

 private:
  // Declared first, so that it goes last.
  jvr_platform::TempFolder folder_;
  std::shared_ptr<jvr_torrent::Torrents> torrents_;
};

// Makes the folder ("jvr-torrent-XXXXXX" in the temporary folder) and starts the session over
// it, with every other option at the default of a configuration made from a folder alone.
asio::awaitable<std::expected<PrivateSession, Failure>> torrents();

// The magnet link the text is, or the bytes of the .torrent file it names.
std::expected<jvr_torrent::Source, Failure> torrent_source(std::string_view text);

// Stops the session and removes its folder on a blocking worker.
asio::awaitable<void> close(PrivateSession& session);

}  // namespace jvr_cli
