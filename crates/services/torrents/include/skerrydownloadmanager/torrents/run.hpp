#pragma once
// One torrent download of the list as the list's job: it puts its torrent into the program's
// session, reports from the session's latest numbers, marks the files it saves, and takes a
// finished torrent out unless it is to keep sharing. No method waits for the session.

#include <asio/any_io_executor.hpp>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_torrent/meta.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/torrents/details.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

namespace skerrydownloadmanager::torrents {

struct RunState {
  struct Starting {};
  struct Running {
    Session session;
  };
  struct Failed {
    std::string text;
  };
  std::variant<Starting, Running, Failed> value;
};

// Marks one saved file as fetched from the address.
using Marker = std::function<void(const std::filesystem::path& file, std::string_view address)>;
// Through the mark of the web, whatever the settings say.
void mark_always(const std::filesystem::path& file, std::string_view address);

// The first peers of every torrent a run adds: "JVR_LAB_PEERS" in a test build's off-screen
// mode, else none.
std::vector<jvr_torrent::Endpoint> lab_peers();
// The parsing of that variable: comma-separated "address:port" pieces, the others skipped.
std::vector<jvr_torrent::Endpoint> peers_of_text(std::string_view text);
// The peers a magnet address names in its "x.pe" pieces, in its order; none for another
// address.
std::vector<jvr_torrent::Endpoint> own_peers(const jvr_engine::url::Url& address);

class Run final : public model::Work {
 public:
  struct Start {
    asio::any_io_executor runtime;
    Host host;
    TorrentSpec spec;
    Keep keep;
    jvr_engine::url::Url url;
    std::optional<std::uint64_t> download_limit;
    bool keep_sharing = false;
    Marker mark = mark_always;
    // Peers met while its file list was fetched: the first ones asked when it is added.
    std::vector<jvr_torrent::Endpoint> peers;
  };

  static std::shared_ptr<Run> start(Start start);

  // The session of a started run; none while it starts or after it failed.
  Session session() const;
  jvr_engine::download::Snapshot snapshot(const jvr_engine::url::Url& item_url) override;
  void cancel() override;
  void set_speed_limit(std::optional<std::uint64_t> bytes_per_second) override;
  std::optional<std::uint64_t> speed_limit() const override;
  void set_upload_limit(std::optional<std::uint64_t> bytes_per_second);
  void set_order(std::uint8_t order);
  // Bytes received from peers in this session; none without numbers.
  std::optional<std::uint64_t> fetched() const;
  // The details panel's figures; none without a session or numbers.
  std::optional<Details> details() const;

  struct Shared;
  explicit Run(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

 private:
  void mark_when(jvr_torrent::Phase phase, const Session& session);
  void pause_in_background(const Session& session);
  void remove_in_background(const Session& session);
  std::shared_ptr<Shared> shared_;
};

}  // namespace skerrydownloadmanager::torrents
