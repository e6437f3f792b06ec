#pragma once
// What the feed tasks report to the controller: a fetched feed, or a looked-up torrent that a
// rule took. Tasks append; the controller's tick takes the whole list at once.

#include <cstdint>
#include <expected>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "jvr_torrent/meta.hpp"
#include "skerrydownloadmanager/rss/store.hpp"

namespace skerrydownloadmanager::app {

struct RssEvent {
  struct Fetched {
    std::uint64_t feed = 0;
    std::expected<rss::Parsed, std::string> result;
  };
  struct LookedUp {
    std::uint64_t rule = 0;
    std::uint64_t feed = 0;
    std::string title;
    std::expected<jvr_torrent::Meta, std::string> result;
  };
  std::variant<Fetched, LookedUp> what;
};

class RssEvents {
 public:
  void push(RssEvent event) {
    std::lock_guard guard(lock_);
    list_.push_back(std::move(event));
  }
  std::vector<RssEvent> take() {
    std::lock_guard guard(lock_);
    return std::exchange(list_, {});
  }

 private:
  std::mutex lock_;
  std::vector<RssEvent> list_;
};

}  // namespace skerrydownloadmanager::app
