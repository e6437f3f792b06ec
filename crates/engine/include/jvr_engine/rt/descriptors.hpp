#pragma once
// The open files the downloads of a process share. The system's limit is the process's, and a
// descriptor it refuses fails whatever asked for it, a list save or the window's own files as
// much as a download; so downloads take their connections from a budget that stays below the
// limit, and one that does not fit waits rather than fails.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace jvr_engine::rt {

class Descriptors;

// What a share holds of the budget, given back when it goes.
class DescriptorLease {
 public:
  DescriptorLease() = default;
  DescriptorLease(DescriptorLease&& other) noexcept;
  DescriptorLease& operator=(DescriptorLease&& other) noexcept;
  DescriptorLease(const DescriptorLease&) = delete;
  DescriptorLease& operator=(const DescriptorLease&) = delete;
  ~DescriptorLease();

  std::size_t count() const { return count_; }

 private:
  friend class Descriptors;
  DescriptorLease(Descriptors* owner, std::size_t count) : owner_(owner), count_(count) {}
  void give_back();

  Descriptors* owner_ = nullptr;
  std::size_t count_ = 0;
};

class Descriptors {
 public:
  explicit Descriptors(std::size_t capacity) : capacity_(capacity) {}
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;

  // The process's budget, sized at its first use from the soft limit then in force (each
  // program raises it at start) less what the rest of the program keeps open.
  static Descriptors& process();
  // What of a limit of open files the downloads may hold.
  static std::size_t budget_for(std::size_t limit);

  // All of n, or none when they do not fit.
  std::optional<DescriptorLease> try_take(std::size_t n);
  // At least `least`, even beyond the budget (what a run cannot start without: the budget stays
  // below the system's limit by a margin), and up to `most` as far as it holds.
  DescriptorLease take_between(std::size_t least, std::size_t most);

  std::size_t capacity() const { return capacity_; }
  std::size_t used() const { return used_.load(std::memory_order_relaxed); }

 private:
  friend class DescriptorLease;
  void give(std::size_t n);

  const std::size_t capacity_;
  std::atomic<std::size_t> used_{0};
};

// The descriptors one download holds beside its connections: the part file, the state file as
// it is replaced, and the client's own (curl's wake-up pair, a name look-up).
inline constexpr std::size_t kRunDescriptors = 6;
// Each connection at its most: an HTTP socket and the runtime's duplicate of it, or an FTP
// control and data socket with an active mode's listener, or two sockets racing to connect.
inline constexpr std::size_t kConnectionDescriptors = 3;

// What a download of `connections` connections takes of the budget.
std::size_t download_descriptors(std::uint32_t connections);
// The connections a lease of `count` descriptors carries, at least one.
std::uint32_t connections_in(std::size_t count);

}  // namespace jvr_engine::rt
