/*
 * Keeps a process-wide count of file descriptors so that downloads leave some for the rest of the
 * program. try_take and take_between add to used_, and the DescriptorLease they return subtracts
 * the same number once, when destroyed or overwritten. Only numbers are tracked; no descriptor is
 * opened or closed here.
 */
#include "jvr_engine/rt/descriptors.hpp"

#include <algorithm>
#include <utility>

#include "jvr_platform/open_files.hpp"

namespace jvr_engine::rt {
namespace {

// Kept for the rest of the program: its list, logs, window, helpers, phones and channel
// clients. A quarter of the limit, within these bounds, and never more than half of it.
constexpr std::size_t kLeastKept = 256;
constexpr std::size_t kMostKept = 2048;

}  // namespace

DescriptorLease::DescriptorLease(DescriptorLease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), count_(std::exchange(other.count_, 0)) {}

DescriptorLease& DescriptorLease::operator=(DescriptorLease&& other) noexcept {
  if (this != &other) {
    give_back();
    owner_ = std::exchange(other.owner_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

DescriptorLease::~DescriptorLease() {
  give_back();
}

void DescriptorLease::give_back() {
  if (owner_ && count_ > 0) owner_->give(count_);
  owner_ = nullptr;
  count_ = 0;
}

Descriptors& Descriptors::process() {
  static Descriptors budget(budget_for(jvr_platform::open_file_limit()));
  return budget;
}

// A limit of 1024 keeps 256 and leaves 768; a limit of 100 keeps half, 50; a limit of 65536 keeps
// 2048 and leaves 63488.
std::size_t Descriptors::budget_for(std::size_t limit) {
  const std::size_t kept = std::clamp(limit / 4, std::min(kLeastKept, limit / 2), kMostKept);
  return limit - kept;
}

std::optional<DescriptorLease> Descriptors::try_take(std::size_t n) {
  std::size_t now = used_.load(std::memory_order_relaxed);
  do {
    if (now + n > capacity_) return std::nullopt;
  } while (!used_.compare_exchange_weak(now, now + n, std::memory_order_relaxed));
  return DescriptorLease(this, n);
}

// Never fails: least is granted even when the budget is used up, so used_ can pass capacity_. With
// capacity 768, 760 used, least 10 and most 50, the room is 8 and the lease gets 10.
DescriptorLease Descriptors::take_between(std::size_t least, std::size_t most) {
  most = std::max(least, most);
  std::size_t now = used_.load(std::memory_order_relaxed);
  std::size_t got = 0;
  do {
    const std::size_t room = capacity_ > now ? capacity_ - now : 0;
    got = std::clamp(room, least, most);
  } while (!used_.compare_exchange_weak(now, now + got, std::memory_order_relaxed));
  return DescriptorLease(this, got);
}

void Descriptors::give(std::size_t n) {
  used_.fetch_sub(n, std::memory_order_relaxed);
}

std::size_t download_descriptors(std::uint32_t connections) {
  return kRunDescriptors + kConnectionDescriptors * std::max<std::uint32_t>(connections, 1);
}

// Inverse of download_descriptors, rounding down but never below one connection.
std::uint32_t connections_in(std::size_t count) {
  if (count <= kRunDescriptors + kConnectionDescriptors) return 1;
  return static_cast<std::uint32_t>((count - kRunDescriptors) / kConnectionDescriptors);
}

}  // namespace jvr_engine::rt
