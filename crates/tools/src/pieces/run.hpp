#pragma once
// What the connections of one piece download share. Brings Asio with it.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "decrypt.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_tools/piece_download.hpp"
#include "store.hpp"

namespace jvr_tools::pieces {

// One at a time, for coroutines: a channel holding one token.
class AsyncLock {
 public:
  explicit AsyncLock(const asio::any_io_executor& executor) : slot_(executor, 1) {
    slot_.try_send(asio::error_code(), true);
  }
  asio::awaitable<void> lock();
  void unlock() { slot_.try_send(asio::error_code(), true); }

 private:
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> slot_;
};

struct RelistState {
  std::uint32_t made = 0;
  std::optional<std::chrono::steady_clock::time_point> last_failed;
};

struct Run {
  Run(const asio::any_io_executor& executor, jvr_engine::download::DownloadClient client_in)
      : client(std::move(client_in)), relist_lock(executor), keys_lock(executor) {}

  jvr_engine::download::DownloadClient client;
  jvr_engine::http::Headers headers;
  jvr_engine::url::Url home;
  std::mutex list_lock;
  std::vector<Piece> list;
  std::atomic<std::uint64_t> generation{0};
  std::atomic<std::size_t> next{0};
  std::mutex returned_lock;
  std::vector<std::size_t> returned;
  std::atomic<std::uint32_t> active{0};
  std::filesystem::path folder;
  std::optional<std::vector<std::filesystem::path>> files;
  std::optional<std::filesystem::path> inside;  // of Target::Files
  std::shared_ptr<Store> store;                 // joined mode only
  std::shared_ptr<jvr_engine::limiter::Limiter> limiter;
  std::shared_ptr<jvr_engine::limiter::Limiter> engine_limiter;
  std::shared_ptr<const jvr_engine::rt::Clock> clock;
  std::shared_ptr<Shared> shared;
  Relist relist;
  AsyncLock relist_lock;
  RelistState relist_state;
  AsyncLock keys_lock;
  std::map<std::string, KeyBytes> keys;
  std::stop_source stop;
  std::uint32_t retries = 5;
  std::chrono::milliseconds retry_base{1000};

  bool files_mode() const { return files.has_value(); }
  std::string_view label() const { return files_mode() ? "the file" : "the piece"; }
  std::filesystem::path file(std::size_t index) const {
    return files ? (*files)[index] : piece_file(folder, index);
  }
  std::size_t count() {
    std::lock_guard guard(list_lock);
    return list.size();
  }
  // The headers fit for the address: credentials only to the home origin.
  jvr_engine::http::Headers headers_for(const jvr_engine::url::Url& address) const;
  // Fetch rules: redirects only to http and https, credentials only to the home origin.
  jvr_engine::http::RedirectRules rules() const;
};

// One attempt at one piece: fetched, decrypted, stored.
asio::awaitable<std::optional<PieceError>> fetch_piece(std::shared_ptr<Run> run,
                                                       std::size_t connection, std::size_t index,
                                                       Piece piece);

}  // namespace jvr_tools::pieces
