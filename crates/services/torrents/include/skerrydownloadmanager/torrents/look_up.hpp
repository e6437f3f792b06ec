#pragma once
// The add-torrent window's look-up of a torrent's file list from what the user gave it: a
// magnet link, the address of a .torrent, or its path. One task per look-up fills one slot;
// the window reads the slot and never waits. Include only where asynchronous code is written.

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_torrent/meta.hpp"
#include "jvr_torrent/torrents.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

namespace skerrydownloadmanager::torrents {

inline constexpr auto kLookupLimit = std::chrono::seconds(180);
// A magnet's look-up holds a worker of the blocking pool while it waits for peers, up to that
// limit: the program's pool has room for many of them beside its other blocking work (the
// starts and stops of the session and of each torrent among it).
inline constexpr unsigned kProgramBlockingWorkers = 16;

// The metadata, or the sentence the window shows.
using LookupResult = std::expected<jvr_torrent::Meta, std::string>;

struct LookupSlot {
  // The result once the task is done; taken by the window.
  std::optional<LookupResult> take();
  void fill(LookupResult result);

 private:
  std::mutex lock_;
  std::optional<LookupResult> result_;
};

// A request prepared for one address: the window came with it, for a browser's download.
struct Prepared {
  jvr_engine::url::Url url;
  jvr_engine::download::Options options;
  jvr_engine::http::Headers headers;
};

struct LookUp {
  bool from_magnet = false;
  std::shared_ptr<LookupSlot> slot;
  std::shared_ptr<jvr_torrent::Lookup> lookup;
  std::chrono::steady_clock::time_point started;
};

// Starts the look-up of `source` and returns at once; `repaint` is called once the slot is
// filled. A look-up that has to start the session keeps `known_hashes` in it.
LookUp look_up(const asio::any_io_executor& runtime, std::string_view source,
               const std::optional<Prepared>& request, const Host& host, Keep known_hashes,
               std::function<void()> repaint);

// The controller's look-up of a magnet link or .torrent bytes, for adds without the window;
// `lookup`, when given, lets the controller give it up.
std::shared_ptr<LookupSlot> look_up_source(const asio::any_io_executor& runtime,
                                           jvr_torrent::Source source, const Host& host,
                                           Keep known_hashes,
                                           std::shared_ptr<jvr_torrent::Lookup> lookup = nullptr);

}  // namespace skerrydownloadmanager::torrents
