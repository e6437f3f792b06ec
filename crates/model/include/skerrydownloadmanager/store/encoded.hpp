#pragma once
// A file's bytes in pieces: a long list shares the bytes of its unchanged items with the cache
// that kept them, and the pieces are joined off the UI thread.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skerrydownloadmanager::store {

class Encoded {
 public:
  Encoded() = default;
  explicit Encoded(std::string bytes) { add(std::move(bytes)); }

  void add(std::string bytes);
  // A view into bytes that `owner` keeps alive; it lengthens the last piece when it goes on
  // where that one ends in the same owner.
  void add(const std::shared_ptr<const std::string>& owner, std::string_view bytes);

  std::size_t size() const { return size_; }
  // The bytes in one piece: the only piece itself, else a copy of them all.
  std::string_view view(std::string& scratch) const;
  // The pieces in order, for a writer that takes them as they lie.
  std::vector<std::string_view> views() const;
  std::string joined() const;

 private:
  struct Piece {
    std::shared_ptr<const std::string> owner;
    std::string_view bytes;
  };
  std::vector<Piece> pieces_;
  std::size_t size_ = 0;
};

}  // namespace skerrydownloadmanager::store
