#pragma once
// Pages of a part file in tmpfs made ahead of the run's writer. There a write spends most of its
// time making the file's fresh pages, under the file's lock that every write takes, so one
// thread writing for the whole run is the bound however many connections fill it. Pages made
// through a mapping take no such lock: a task on the blocking pool makes each connection's next
// pages while the writer copies into those made before. The file's bytes are unchanged (a new
// page holds the zeros a hole reads as), nothing is mapped once a step ends, and a page that
// cannot be made is left to the write, which reports what the disk refused. The pages are made
// through a descriptor of their own, which holds neither the part file nor its lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "jvr_engine/disk/file.hpp"
#include "jvr_platform/unique_fd.hpp"

namespace jvr_engine::download {

class PageFill : public std::enable_shared_from_this<PageFill> {
 public:
  // None unless the file lies in tmpfs and its length is known: elsewhere a page made ahead is
  // a block taken on the disk and a page of zeros written out before the bytes.
  static std::shared_ptr<PageFill> for_file(const disk::File& file, std::uint64_t size,
                                            std::uint32_t connections);

  PageFill(jvr_platform::UniqueFd fd, std::uint64_t size, std::uint32_t connections);

  // Connection `worker` writes on from `offset`: its next pages are made ahead of it.
  void ahead_of(std::uint32_t worker, std::uint64_t offset);

  // Makes the pages of [from, to) at once, within the file's length; false when the system
  // refused (no room, no mapping), which leaves the pages to the writes.
  bool make(std::uint64_t from, std::uint64_t to) const;

 private:
  struct Lane {
    std::uint64_t wanted = 0;  // where the connection writes on
    std::uint64_t from = 0;    // the pages made for it: [from, to)
    std::uint64_t to = 0;
    bool asked = false;
  };

  void drain();

  const jvr_platform::UniqueFd fd_;
  const std::uint64_t size_;
  std::mutex lock_;
  std::vector<Lane> lanes_;
  bool draining_ = false;
  bool refused_ = false;  // the system made no page once: the writes make them all
};

}  // namespace jvr_engine::download
