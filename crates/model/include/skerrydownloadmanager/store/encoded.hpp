#pragma once
// A file's bytes in pieces: a long list shares the bytes of its unchanged items with the cache
// that kept them, and the pieces are joined off the UI thread. They may be handed on to a
// writer on another thread while they are still being made.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiln_atomic/atomic_write.hpp"

namespace skerrydownloadmanager::store {

class Encoded {
 public:
  Encoded() = default;
  explicit Encoded(std::string bytes) { add(std::move(bytes)); }
  // A copy holds the same bytes; the handing on stays with the original.
  Encoded(const Encoded& other);
  Encoded& operator=(const Encoded& other);
  Encoded(Encoded&&) noexcept = default;
  Encoded& operator=(Encoded&&) noexcept;
  // Pieces handed on and never ended abandon the write that follows them.
  ~Encoded();

  void add(std::string bytes);
  // A view into bytes that `owner` keeps alive, kept from an earlier encoding; it lengthens the
  // last piece when it goes on where that one ends in the same owner.
  void add(const std::shared_ptr<const std::string>& owner, std::string_view bytes);
  // The same for bytes encoded just now.
  void add_made(const std::shared_ptr<const std::string>& owner, std::string_view bytes);

  // From now on the pieces are handed on, as they are added, to the Encoded returned, in steps
  // of about a MiB encoded anew: a writer on another thread takes each step as it comes, so that
  // the write of the first runs beside the encoding of the last. Kept bytes come so fast that
  // they go with the next step or at the end: a save of kept items is handed on once, and its
  // writer does not run beside the encoder.
  Encoded handed_on();
  // The last pieces are added: the follower's writer takes them and ends.
  void end();
  // A follower whose pieces stopped before their end: its write is to be dropped.
  bool abandoned() const;

  std::size_t size() const;
  // The bytes in one piece: the only piece itself, else a copy of them all.
  std::string_view view(std::string& scratch) const;
  // The pieces in order, for a writer that takes them as they lie.
  std::vector<std::string_view> views() const;
  std::string joined() const;
  // The pieces step by step for the atomic writer: all at once, or for a follower each step
  // as it comes, waiting for it.
  kiln_atomic::NextPieces steps() const;

 private:
  struct Piece {
    std::shared_ptr<const std::string> owner;
    std::string_view bytes;
  };
  struct Flow;
  void append(const std::shared_ptr<const std::string>& owner, std::string_view bytes, bool made);
  void hand_on();
  // The pieces, once a follower's are all there.
  const std::vector<Piece>& settled() const;

  std::vector<Piece> pieces_;
  std::size_t size_ = 0;
  // The handing on: where the pieces go, and how much of them went.
  std::shared_ptr<Flow> lead_;
  std::size_t handed_piece_ = 0;
  std::size_t handed_length_ = 0;  // of pieces_[handed_piece_]
  std::size_t made_ = 0;           // bytes encoded anew since the last step went
  // A follower's pieces are in its flow.
  std::shared_ptr<Flow> follows_;
};

}  // namespace skerrydownloadmanager::store
