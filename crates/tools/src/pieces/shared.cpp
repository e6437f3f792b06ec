/*
 * Names the folder and files that hold a destination's pieces, and keeps the progress that the
 * download shares with its readers. Notes, connection rows and piece entries sit behind one lock
 * and are copied or moved out under it, so no caller keeps a reference into them. The finished and
 * saved counts are read without that lock.
 */
#include <cstdio>

#include "jvr_tools/pieces.hpp"

namespace jvr_tools::pieces {

std::filesystem::path folder(const std::filesystem::path& destination) {
  return std::filesystem::path(destination.native() + ".jvr.pieces");
}

// Pads to six digits, so 42 becomes 000042; a larger index just makes a longer name.
std::filesystem::path piece_file(const std::filesystem::path& folder, std::size_t index) {
  char name[24];
  std::snprintf(name, sizeof name, "%06zu", index);
  return folder / name;
}

void Shared::note(std::string text) {
  std::lock_guard guard(lock_);
  notes_.push_back(std::move(text));
}

std::vector<std::string> Shared::take_notes() {
  std::lock_guard guard(lock_);
  return std::exchange(notes_, {});
}

std::vector<jvr_engine::download::ConnView> Shared::connections() const {
  std::lock_guard guard(lock_);
  return rows_;
}

std::vector<Shared::Entry> Shared::pieces() const {
  std::lock_guard guard(lock_);
  return pieces_;
}

std::vector<jvr_engine::download::SegmentView> Shared::segments() const {
  std::lock_guard guard(lock_);
  std::vector<jvr_engine::download::SegmentView> out;
  std::uint64_t at = 0;
  for (const Entry& entry : pieces_) {
    // A piece that outgrows its expected size stretches its slot, so the filled part never passes
    // the end: 100 expected and 120 received takes 120.
    const std::uint64_t size = std::max(entry.expected.value_or(entry.received), entry.received);
    out.push_back({at, at + entry.received, at + size});
    at += size;
  }
  return out;
}

std::optional<std::uint64_t> Shared::total(std::size_t count,
                                           std::optional<std::uint64_t> known) const {
  const std::uint64_t done = finished.load();
  const std::uint64_t bytes = saved.load();
  std::optional<std::uint64_t> estimate;
  if (done > 0 && done == count) {
    estimate = bytes;
  } else if (done > 2 || (done > 0 && !known)) {
    // The average finished piece times the count: 3000 bytes in 3 pieces of 10 gives 10000.
    estimate = bytes / done * count;
  } else {
    estimate = known;
  }
  if (estimate) estimate = std::max(*estimate, downloaded());
  return estimate;
}

void Shared::reset_pieces(std::size_t count) {
  std::lock_guard guard(lock_);
  pieces_.assign(count, Entry{});
}

void Shared::set_piece(std::size_t index, Entry entry) {
  std::lock_guard guard(lock_);
  if (index < pieces_.size()) pieces_[index] = entry;
}

void Shared::set_connections(std::vector<jvr_engine::download::ConnView> rows) {
  std::lock_guard guard(lock_);
  rows_ = std::move(rows);
}

}  // namespace jvr_tools::pieces
