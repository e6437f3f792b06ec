/*
 * Writes archive entries as files and folders under a staging root, within limits on entry count,
 * path depth and decoded bytes. A format reader calls file or dir for an entry; both count it,
 * check its name and open its folders from the root's descriptor, then create the target or record
 * a skip with its reason. File data go through copy whether they are kept or thrown away, so one
 * running total covers both.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_extract/safe.hpp"
#include "safe/at.hpp"

namespace jvr_extract::safe {
namespace {

constexpr std::size_t kCopyChunk = 0x40000;
constexpr std::size_t kDrainChunk = 0x10000;
constexpr std::uint64_t kSizeSlack = 1 << 20;

// The sum stops at UINT64_MAX instead of wrapping, so a huge stated size can't turn into a tiny
// bound.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// One read; an interrupted one is tried again and data that fail their check end as damage.
Result<std::size_t> read_some(EntryReader& data, std::span<std::byte> into) {
  for (;;) {
    auto n = data.read(into);
    if (n) return *n;
    if (n.error().is(std::errc::interrupted)) continue;
    if (n.error().is(kInvalidData)) return std::unexpected(Error::Damaged{n.error().message});
    return io_failure(std::move(n.error()));
  }
}

// A short write only moves the span forward: if 4 of 10 bytes are taken, the next round offers the
// last 6.
kiln_os::IoResult<void> write_all(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(kiln_os::IoError::last_os_error());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Writer::Writer(const Staging& staging, Limits limits, std::shared_ptr<const std::atomic<bool>> stop)
    : root_(staging.root()),
      root_fd_(staging.root_fd()),
      limits_(limits),
      stop_(std::move(stop)),
      buffer_(kCopyChunk) {}

// With no flag the work is never stopped. Relaxed order is enough, since nothing else is read on
// the strength of the flag.
bool Writer::stopped() const {
  return stop_ && stop_->load(std::memory_order_relaxed);
}

Result<void> Writer::begin_entry() {
  // The count rises before the name is checked, so refused names use up the limit too: with a
  // limit of 3, the fourth call fails.
  if (++entries_ > limits_.max_entries) return std::unexpected(Error::TooManyEntries{});
  if (stopped()) return std::unexpected(Error::Stopped{});
  return {};
}

void Writer::skip(std::string_view name, std::string_view reason) {
  jvr_crash::logs::logger("skerrydownloadmanager::extract")
      .info("extract: skipped {}: {}", name, reason);
  skipped_.push_back(Skipped{std::string(name), std::string(reason)});
}

Result<void> Writer::copy(std::string_view name, std::optional<std::uint64_t> size,
                          EntryReader& data, int out) {
  // A negative out means read and throw away, which needs only the front of the shared buffer.
  const std::span<std::byte> chunk =
      out >= 0 ? std::span(buffer_) : std::span(buffer_).first(kDrainChunk);
  const std::uint64_t most = size ? saturating_add(*size, kSizeSlack) : UINT64_MAX;
  std::uint64_t own = 0;
  for (;;) {
    auto n = read_some(data, chunk);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) return {};
    own += *n;
    // Both bounds are tested before the write, so the chunk that crosses one never reaches the
    // file. A stated size of 100 allows 1048676 bytes; without a stated size only the overall
    // limit holds.
    if (own > most) {
      return std::unexpected(Error::Damaged{std::string(name) + " is bigger than it says"});
    }
    total_ += *n;
    if (total_ > limits_.max_bytes) {
      return std::unexpected(Error::TooBig{total_, limits_.max_bytes});
    }
    if (out >= 0) {
      if (auto wrote = write_all(out, chunk.first(*n)); !wrote) return io_failure(wrote.error());
      written_ += *n;
    }
    if (stopped()) return std::unexpected(Error::Stopped{});
  }
}

Result<void> Writer::drain(std::string_view name, std::optional<std::uint64_t> size,
                           EntryReader& data) {
  return copy(name, size, data, -1);
}

Result<void> Writer::file(std::string_view name, std::optional<std::uint64_t> size,
                          EntryReader& data) {
  if (auto begun = begin_entry(); !begun) return begun;
  auto rel = rel_path(name, limits_.max_depth);
  if (!rel) {
    skip(name, rel.error());
    // Refused data are still decoded, so they count toward max_bytes and damage in them still ends
    // the extraction.
    return drain(name, size, data);
  }
  auto parent = at::open_dirs(root_fd_, rel->parent_path(), true);
  if (!parent) return io_failure(std::move(parent.error()));
  if (parent->through_link) {
    skip(name, kThroughLink);
    return drain(name, size, data);
  }
  auto out = at::create_file(parent->fd.get(), rel->filename().native());
  if (!out) return io_failure(std::move(out.error()));
  remember(parent->fd.get());
  remember(out->get());
  return copy(name, size, data, out->get());
}

// Device and inode identify the file itself, whatever path leads to it. If fstat fails, the file
// just goes unrecorded.
void Writer::remember(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) made_.emplace(st.st_dev, st.st_ino);
}

Result<void> Writer::dir(std::string_view name) {
  if (auto begun = begin_entry(); !begun) return begun;
  auto rel = rel_path(name, limits_.max_depth);
  if (!rel) {
    skip(name, rel.error());
    return {};
  }
  auto made = at::open_dirs(root_fd_, *rel, true);
  if (!made) return io_failure(std::move(made.error()));
  if (made->through_link) {
    skip(name, kThroughLink);
  } else {
    remember(made->fd.get());
  }
  return {};
}

}  // namespace jvr_extract::safe
