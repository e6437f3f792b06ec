#pragma once
// The job of one cloud torrent: hand it to the account's service, follow the service's work,
// fetch the finished files with the transfer engine one at a time and remove the torrent from
// the account. The handle is what the list keeps; clones share the job. Include only in
// asynchronous code: it brings Asio with it.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_debrid/debrid.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/download/snapshot.hpp"

namespace jvr_debrid::torrents {

struct Order {
  jvr_engine::download::Options options;
  jvr_engine::url::Url url;  // the magnet link or the torrent's address
  std::filesystem::path folder;
  std::optional<std::string> transfer;  // the service's id from an earlier run
  std::optional<std::string> renamed;
  std::chrono::milliseconds interval = std::chrono::seconds(5);
  std::uint64_t account = 0;
};

// The service works on the torrent without telling how far it is.
struct NoFraction {
  bool operator==(const NoFraction&) const = default;
};
// The service's own progress: none yet, known without a fraction, or the fraction.
using Remote = std::variant<std::monostate, NoFraction, float>;

struct Shared {
  std::optional<std::uint64_t> total;
  std::optional<ServiceFault> fault;
  std::vector<std::pair<std::chrono::system_clock::time_point, std::string>> notes;
  std::vector<std::filesystem::path> files;
  std::optional<std::string> transfer;
  std::optional<std::string> error;
  std::optional<std::filesystem::path> path;
  Remote remote;
  std::string service;
  std::uint64_t done = 0;
  std::optional<jvr_engine::download::Download> download;
  bool preexisting_folder = false;
  std::uint8_t state = 0;  // 5 finished, 6 failed, 7 cancelled
};

class RemoteTorrent {
 public:
  // Spawns the job on the executor and returns at once; a missing session is the job's
  // failure.
  static RemoteTorrent start(asio::any_io_executor executor, const Debrid& debrid, Order order);

  void cancel() const;
  void set_speed_limit(std::optional<std::uint64_t> bytes_per_second) const;
  jvr_engine::download::Snapshot snapshot() const;
  // While the service works: its name and its fraction when it gave one.
  std::optional<std::pair<std::string, std::optional<float>>> at_service() const;
  std::optional<std::string> transfer() const;
  std::vector<std::filesystem::path> saved_files() const;
  bool preexisting_folder() const;
  void note(std::string text) const;

 private:
  struct Guarded {
    std::mutex lock;
    Shared shared;
  };
  RemoteTorrent(jvr_engine::url::Url url, std::shared_ptr<Guarded> shared, std::stop_source cancel)
      : url_(std::move(url)), shared_(std::move(shared)), cancel_(std::move(cancel)) {}

  // The file runs go to `executor`, the runtime's own: the job's strand would hold them in turn.
  static asio::awaitable<void> task(RemoteTorrent job, asio::any_io_executor executor, Order order,
                                    std::shared_ptr<Session> session);
  asio::awaitable<std::expected<void, Fault>> run(asio::any_io_executor executor, Order order,
                                                  std::shared_ptr<Session> session) const;
  asio::awaitable<std::expected<void, Fault>> fetch(asio::any_io_executor executor,
                                                    const Order& order,
                                                    std::shared_ptr<Session> session,
                                                    std::string name,
                                                    std::vector<RemoteFile> files) const;
  // Waits for the time or the job's stop; false when stopped.
  asio::awaitable<bool> pause(std::chrono::milliseconds time) const;

  jvr_engine::url::Url url_;
  std::shared_ptr<Guarded> shared_;
  std::stop_source cancel_;
};

}  // namespace jvr_debrid::torrents
