#pragma once
// The progress copy of a download run, for the windows and the command line that show it; brings
// neither the HTTP client nor Asio with it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/server/seen.hpp"
#include "jvr_engine/unlock/kept.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

enum class RunState : std::uint8_t {
  Starting = 0,
  Downloading = 1,
  Verifying = 2,
  Merging = 3,  // only in the snapshots of video jobs
  Finishing = 4,
  Complete = 5,
  Failed = 6,
  Stopped = 7,
};

// The state's name in lower case, for log lines.
std::string_view run_state_name(RunState state);

struct ConnStatus {
  struct Connecting {
    bool operator==(const Connecting&) const = default;
  };
  struct Receiving {
    bool operator==(const Receiving&) const = default;
  };
  struct Retrying {
    Error error;
    bool operator==(const Retrying&) const = default;
  };
  struct Done {
    bool operator==(const Done&) const = default;
  };
  struct Failed {
    Error error;
    bool operator==(const Failed&) const = default;
  };
  // The host allows n connections.
  struct Limited {
    std::uint32_t n = 0;
    std::string host;
    bool operator==(const Limited&) const = default;
  };
  using Variant = std::variant<Connecting, Receiving, Retrying, Done, Failed, Limited>;

  Variant value = Connecting{};

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  // "Connecting...", "Receiving data...", "Retrying: {error}", "", "Error: {error}",
  // "{host} allows {n} connection(s)" in its singular or plural form.
  std::string text() const;
  bool operator==(const ConnStatus&) const = default;
};

// One row per connection worker. Users see id + 1.
struct ConnView {
  ConnStatus status;
  std::uint64_t received = 0;  // bytes, cumulative
  std::uint64_t speed = 0;     // bytes per second now
  std::uint32_t id = 0;

  // A connecting, receiving or retrying row becomes done; the speed drops to 0.
  void finish();
  bool operator==(const ConnView&) const = default;
};

struct SegmentView {
  std::uint64_t start = 0;
  std::uint64_t done = 0;
  std::uint64_t end = 0;
  bool operator==(const SegmentView&) const = default;
};

struct Event {
  std::string text;
  std::uint64_t number = 0;  // 1 for a run's first event; never restarts
  std::chrono::system_clock::time_point at;
  bool operator==(const Event&) const = default;
};

// A transfer a debrid service runs while the download waits for its link.
struct ServiceProgress {
  std::string service;
  std::uint32_t phase = 0;  // 1: the fraction is known
  float fraction = 0.0f;
  bool operator==(const ServiceProgress&) const = default;
};

struct Outcome {
  std::filesystem::path path;
  std::uint64_t size = 0;
  bool operator==(const Outcome&) const = default;
};

// Whether a stopped run can go on where it stopped: range requests work.
enum class Resumable : std::uint8_t { No = 0, Yes = 1, NotKnown = 2 };

// The progress copy.
struct Snapshot {
  std::optional<std::uint64_t> size;
  std::optional<double> fraction;  // of a verifying or merging phase
  url::Url url;
  std::vector<SegmentView> segments;
  std::vector<ConnView> conns;
  std::vector<Event> events;  // oldest first, at most kMaxEvents
  std::optional<std::filesystem::path> path;
  // A finished run's state file that its caller removes (Options::keep_state_at_end).
  std::optional<std::filesystem::path> kept_state;
  std::optional<std::string> error_text;
  std::optional<ServiceProgress> service;
  // What the unlocker's service made for this run and keeps until it is deleted, oldest first.
  std::vector<unlock::Kept> kept_at_service;
  std::optional<server::Server> server;
  std::optional<Error> error;
  std::uint64_t downloaded = 0;
  Resumable resumable = Resumable::NotKnown;
  RunState state = RunState::Starting;

  static constexpr std::size_t kMaxEvents = 50;
};

// The connection rows as windows and reports show them, in the run's order: only connections
// that took part (a worker that ended, or was turned away by the host's limit, without a byte
// had none to show), each saying what it does now. A row whose bytes flow is receiving whatever
// its worker set last; once the run ended nothing connects or receives, and a failed run's
// rows that were at work say its error.
std::vector<ConnView> shown_conns(const Snapshot& snapshot);

}  // namespace jvr_engine::download
