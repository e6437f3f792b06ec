#pragma once
// The running job of a list item: a transfer-engine download, or a video, gallery, torrent or
// debrid cloud-torrent job that its own component runs behind `Work`. Include only in
// asynchronous code: the engine's download handle brings Asio with it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_engine/download/download.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/url/url.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::model {

// How one subtitle language of a video fared.
struct SubtitleOutcome {
  std::string language;
  bool second_try = false;  // it came, but only on a second try: beside the video
  bool refused = false;     // the site refused (too many requests)
  std::string reason;       // why it failed otherwise; empty when it came
  bool operator==(const SubtitleOutcome&) const = default;
};

// What a finished job leaves for the item to take over.
struct Leftovers {
  std::vector<std::filesystem::path> parts;  // a video's part files left to be joined
  std::vector<SubtitleOutcome> subtitles;
  std::vector<std::filesystem::path> produced;  // the files the job made
  std::vector<std::filesystem::path> written;   // gallery and cloud files written
  bool preexisting_folder = false;
};

// A job that another component runs; it reports in the engine's snapshot form so that the list
// treats every kind alike. Called on the UI thread; never waits for the job.
class Work {
 public:
  virtual ~Work() = default;
  virtual jvr_engine::download::Snapshot snapshot(const jvr_engine::url::Url& item_url) = 0;
  // Asks the job to stop and returns at once; a later snapshot shows the end.
  virtual void cancel() = 0;
  virtual void set_speed_limit(std::optional<std::uint64_t> bytes_per_second) = 0;
  // The limit in force; none: unlimited, or a job that keeps none of its own.
  virtual std::optional<std::uint64_t> speed_limit() const { return std::nullopt; }
  // A helper program does the transfer itself, out of reach of the engine's limiters.
  virtual bool is_helper() const { return false; }
  virtual Leftovers leftovers() const { return {}; }
  // A cloud job: the debrid service's progress, none when there is nothing to show there.
  virtual std::optional<jvr_engine::download::ServiceProgress> at_service() const {
    return std::nullopt;
  }
  // A cloud job: the service's transfer id once known.
  virtual std::optional<std::string> transfer_id() const { return std::nullopt; }
};

class Job {
 public:
  struct Engine {
    jvr_engine::download::Download download;
  };
  struct Video {
    jvr_engine::url::Url page;
    std::shared_ptr<Work> work;
  };
  struct Gallery {
    jvr_engine::url::Url page;
    std::shared_ptr<Work> work;
  };
  struct Torrent {
    std::string hash;
    jvr_engine::url::Url address;
    std::shared_ptr<Work> work;
  };
  struct Remote {
    std::shared_ptr<Work> work;
  };
  using Variant = std::variant<Engine, Video, Gallery, Torrent, Remote>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> Job(V&& value)
      : value_(std::forward<V>(value)) {}  // NOLINT: every kind converts

  const Variant& value() const { return value_; }
  Variant& value() { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  template <class V>
  V* get_if() {
    return std::get_if<V>(&value_);
  }

  // Asks the job to stop; returns at once (a later poll sees the end).
  void cancel();
  // The per-download limit; none: unlimited.
  void set_speed_limit(std::optional<std::uint64_t> bytes_per_second);
  // The limit in force; none: unlimited.
  std::optional<std::uint64_t> speed_limit() const;
  bool is_helper() const;

  // The job's progress copy; `item_url` stands in for jobs without an address of their own.
  jvr_engine::download::Snapshot snapshot(const jvr_engine::url::Url& item_url);
  // The component's job, none for an engine download.
  Work* work() const;

 private:
  Variant value_;
};

// The running part of an item; never saved.
struct Live {
  Job job;
  std::chrono::steady_clock::time_point since;  // of the last speed sample
  std::uint64_t base = 0;                       // bytes downloaded at the last speed sample
  double speed = 0;                             // bytes per second, smoothed; 0 until measured
  std::uint64_t last_event = 0;                 // newest event already in the item's log
  bool address_taken = false;                   // a video job's own address went to `file_url`

  Live(Job job, std::uint64_t base);
  Live(Job job, std::uint64_t base, std::chrono::steady_clock::time_point now);
};

}  // namespace skerrydownloadmanager::model
