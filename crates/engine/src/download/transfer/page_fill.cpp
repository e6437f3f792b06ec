#include "download/transfer/page_fill.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <asio/post.hpp>
#include <string>
#include <utility>

#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {
namespace {

// How far ahead of a connection its pages are made, and how little may be left before more are.
constexpr std::uint64_t kAhead = 1'048'576;
constexpr std::uint64_t kLeft = kAhead / 2;

std::uint64_t page() {
  static const auto size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

std::shared_ptr<PageFill> PageFill::for_file(const disk::File& file, std::uint64_t size,
                                             std::uint32_t connections) {
  if (size == 0 || file.get() < 0) return nullptr;
  struct statfs volume {};
  if (::fstatfs(file.get(), &volume) != 0 || volume.f_type != TMPFS_MAGIC) return nullptr;
  // A description of its own: a mapping of the part file's would hold its lock past the run.
  const std::string own = "/proc/self/fd/" + std::to_string(file.get());
  jvr_platform::UniqueFd fd(::open(own.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) return nullptr;
  return std::make_shared<PageFill>(std::move(fd), size, connections);
}

PageFill::PageFill(jvr_platform::UniqueFd fd, std::uint64_t size, std::uint32_t connections)
    : fd_(std::move(fd)), size_(size), lanes_(std::max<std::uint32_t>(connections, 1)) {}

void PageFill::ahead_of(std::uint32_t worker, std::uint64_t offset) {
  {
    std::lock_guard guard(lock_);
    if (refused_ || offset >= size_) return;
    if (worker >= lanes_.size()) lanes_.resize(worker + 1);
    Lane& lane = lanes_[worker];
    const bool inside = offset >= lane.from && offset <= lane.to;
    if (inside && lane.to - offset >= std::min(kLeft, size_ - offset)) return;
    lane.wanted = offset;
    lane.asked = true;
    if (draining_) return;
    draining_ = true;
  }
  asio::post(rt::blocking_pool(), [self = shared_from_this()] { self->drain(); });
}

bool PageFill::make(std::uint64_t from, std::uint64_t to) const {
  from -= from % page();
  to = std::min(to, size_);
  if (from >= to) return true;
  const std::uint64_t length = to - from;
  void* map = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(),
                     static_cast<off_t>(from));
  if (map == MAP_FAILED) return false;
  // Unlike a store into the mapping, a page that cannot be made is an error here, not a signal.
  const bool made = ::madvise(map, length, MADV_POPULATE_WRITE) == 0;
  ::munmap(map, length);
  return made;
}

void PageFill::drain() {
  // One pass over the connections that asked, then back to the end of the pool's queue, so
  // that the other blocking work of the process is not kept waiting behind a whole download.
  for (std::size_t i = 0;; ++i) {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    {
      std::lock_guard guard(lock_);
      if (refused_) {
        draining_ = false;
        return;
      }
      if (i >= lanes_.size()) break;
      Lane& lane = lanes_[i];
      if (!lane.asked) continue;
      lane.asked = false;
      const bool inside = lane.wanted >= lane.from && lane.wanted <= lane.to;
      if (!inside) lane.from = lane.to = lane.wanted;
      from = lane.to;
      to = std::min(size_, lane.wanted + kAhead);
      lane.to = std::max(lane.to, to);
    }
    if (!make(from, to)) {
      std::lock_guard guard(lock_);
      refused_ = true;
    }
  }
  {
    std::lock_guard guard(lock_);
    const bool more =
        std::any_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.asked; });
    if (!more) {
      draining_ = false;
      return;
    }
  }
  asio::post(rt::blocking_pool(), [self = shared_from_this()] { self->drain(); });
}

}  // namespace jvr_engine::download
