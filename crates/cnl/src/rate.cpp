/*
 * Limits posts with a sliding window kept for each site, under one lock. Each call first drops the
 * times that have aged out and the sites left empty, then counts the post or refuses it; a refused
 * post leaves no trace.
 */
#include <deque>
#include <map>
#include <mutex>

#include "jvr_cnl/cnl.hpp"

namespace jvr_cnl {
namespace {

constexpr auto kWindow = std::chrono::seconds(60);
constexpr std::size_t kPerSite = 10;
constexpr std::size_t kSites = 100;

}  // namespace

struct Rate::State {
  std::mutex lock;
  std::map<std::optional<std::string>, std::deque<Clock::time_point>> posts;
};

std::shared_ptr<Rate::State> Rate::make_state() {
  return std::make_shared<State>();
}

bool Rate::take(const std::optional<std::string>& site, Clock::time_point now) {
  std::lock_guard guard(state_->lock);
  auto& posts = state_->posts;
  for (auto it = posts.begin(); it != posts.end();) {
    auto& times = it->second;
    while (!times.empty() && now - times.front() >= kWindow)
      times.pop_front();
    it = times.empty() ? posts.erase(it) : std::next(it);
  }
  const auto found = posts.find(site);
  // A full table refuses new sites only; one already counted goes on.
  if (found == posts.end() && posts.size() >= kSites) return false;
  if (found != posts.end() && found->second.size() >= kPerSite) return false;
  posts[site].push_back(now);
  return true;
}

}  // namespace jvr_cnl
