#pragma once
// A playlist's entries listed by yt-dlp in the background, one JSON line per entry, so that the
// view can show them as they arrive and stop the listing at any time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jvr_tools/cookies.hpp"
#include "jvr_tools/proc.hpp"

namespace jvr_tools::playlist {

inline constexpr std::size_t kMaxEntries = 20'000;

struct Entry {
  std::optional<double> duration;  // seconds, finite and not negative
  std::string address;             // http or https
  std::string title;
  std::uint64_t index = 0;
  bool unavailable = false;
  bool operator==(const Entry&) const = default;
};

struct Shared {
  std::vector<Entry> entries;
  std::optional<std::uint64_t> total;
  std::optional<std::string> title;
  std::optional<std::string> error;
  std::size_t listed = 0;
  bool done = false;
  bool capped = false;
};

struct Progress {
  std::optional<std::uint64_t> total;
  std::optional<std::string> title;
  std::optional<std::string> error;
  std::size_t listed = 0;
  bool done = false;
  bool capped = false;
  bool operator==(const Progress&) const = default;
};

struct Parts {
  std::mutex state_lock;
  Shared state;
  std::mutex child_lock;
  std::optional<proc::Spawned> child;
};

// Dropping it cancels the listing.
class Listing {
 public:
  // from counts from 1 (0 is 1); an end below from is raised to it.
  static proc::Result<Listing> start(const std::filesystem::path& program, std::string_view page,
                                     const proc::FromBrowser& cookies, std::uint64_t from,
                                     std::optional<std::uint64_t> to);
  Listing(Listing&&) noexcept = default;
  Listing& operator=(Listing&&) noexcept;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing();

  Progress progress() const;
  // Copies of the entries from that position on, in arrival order.
  std::vector<Entry> entries_from(std::size_t first) const;
  // Safe to call more than once and after the end.
  void cancel();

 private:
  Listing(std::shared_ptr<Parts> parts, std::jthread reader)
      : parts_(std::move(parts)), reader_(std::move(reader)) {}

  std::shared_ptr<Parts> parts_;
  std::jthread reader_;
};

// 3,725 s give "1:02:05", 75 s "1:15"; negative and not-a-number values count as 0.
std::string clock(double seconds);

}  // namespace jvr_tools::playlist
