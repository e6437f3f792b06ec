/*
 * Passes the information of one look-up between threads and limits how much of its text stays in
 * memory. A slot starts as pending and is settled once, as ready or failed, which wakes the
 * waiting readers. A ready slot is then entered in a pool, which makes the oldest slots give up
 * their text when the total grows too large; such a slot turns to failed. The pool holds weak
 * pointers, so it doesn't keep a slot alive.
 */
#include "jvr_tools/info_slot.hpp"

#include <algorithm>
#include <numeric>

namespace jvr_tools::video {
namespace {

// A holder that died with the lock held leaves the record as it was: std::mutex has no
// poisoning, so the next holder simply takes it.
void settle(SlotInner& inner, Info::State state) {
  // Callers hold inner.lock, so a waiting reader can't miss the change between its test and its
  // wait.
  inner.info.state = state;
  inner.changed.notify_all();
}

void let_go_inner(SlotInner& inner) {
  std::lock_guard hold(inner.lock);
  if (inner.info.state != Info::State::Ready) return;
  inner.info.json.reset();
  settle(inner, Info::State::Failed);
}

}  // namespace

InfoSlot::InfoSlot(std::chrono::steady_clock::time_point created)
    : InfoSlot(created, Kept::shared()) {}

InfoSlot::InfoSlot(std::chrono::steady_clock::time_point created, std::shared_ptr<Kept> pool)
    : inner_(std::make_shared<SlotInner>()) {
  inner_->created = created;
  inner_->pool = std::move(pool);
}

void InfoSlot::fill(std::string json, bool without_cookies) const {
  const std::size_t size = json.size();
  {
    std::lock_guard hold(inner_->lock);
    // The first result stays: a fill after a failure or an earlier fill is dropped.
    if (inner_->info.state != Info::State::Pending) return;
    if (size > kMaxInfo) {
      settle(*inner_, Info::State::Failed);
      return;
    }
    inner_->info.json = std::make_shared<const std::string>(std::move(json));
    inner_->info.without_cookies = without_cookies;
    settle(*inner_, Info::State::Ready);
  }
  // Called after the slot's lock is released. add holds the pool's lock while it locks slots, so
  // taking the two the other way round here could deadlock.
  if (inner_->pool) inner_->pool->add(inner_, size);
}

void InfoSlot::fail() const {
  std::lock_guard hold(inner_->lock);
  if (inner_->info.state == Info::State::Pending) settle(*inner_, Info::State::Failed);
}

void InfoSlot::let_go() const {
  let_go_inner(*inner_);
}

std::shared_ptr<Kept> Kept::shared() {
  static const std::shared_ptr<Kept> pool = std::make_shared<Kept>();
  return pool;
}

void Kept::add(std::weak_ptr<SlotInner> slot, std::size_t size) {
  std::lock_guard hold(lock_);
  std::erase_if(entries_, [](const auto& entry) { return entry.first.expired(); });
  entries_.emplace_back(std::move(slot), size);
  std::size_t total =
      std::accumulate(entries_.begin(), entries_.end(), std::size_t{0},
                      [](std::size_t sum, const auto& e) { return sum + e.second; });
  // Drops from the front, the oldest first, but keeps the newest entry even if it exceeds the
  // limit alone. With a limit of 10 and sizes 6, 3 and 4, the total of 13 loses the 6 and stays at
  // 7.
  while (total > limit_ && entries_.size() >= 2) {
    auto [oldest, bytes] = std::move(entries_.front());
    entries_.pop_front();
    total -= bytes;
    if (auto inner = oldest.lock()) let_go_inner(*inner);
  }
}

std::size_t Kept::entries() const {
  std::lock_guard hold(lock_);
  return entries_.size();
}

}  // namespace jvr_tools::video
