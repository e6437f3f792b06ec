#include "skerrydownloadmanager/store/encoded.hpp"

namespace skerrydownloadmanager::store {

void Encoded::add(std::string bytes) {
  if (bytes.empty()) return;
  const auto owner = std::make_shared<const std::string>(std::move(bytes));
  add(owner, *owner);
}

void Encoded::add(const std::shared_ptr<const std::string>& owner, std::string_view bytes) {
  if (bytes.empty()) return;
  size_ += bytes.size();
  if (!pieces_.empty()) {
    Piece& last = pieces_.back();
    if (last.owner == owner && last.bytes.data() + last.bytes.size() == bytes.data()) {
      last.bytes = std::string_view(last.bytes.data(), last.bytes.size() + bytes.size());
      return;
    }
  }
  pieces_.push_back({owner, bytes});
}

std::string_view Encoded::view(std::string& scratch) const {
  if (pieces_.empty()) return {};
  if (pieces_.size() == 1) return pieces_.front().bytes;
  scratch = joined();
  return scratch;
}

std::vector<std::string_view> Encoded::views() const {
  std::vector<std::string_view> out;
  out.reserve(pieces_.size());
  for (const auto& piece : pieces_)
    out.push_back(piece.bytes);
  return out;
}

std::string Encoded::joined() const {
  std::string out;
  out.reserve(size_);
  for (const auto& piece : pieces_)
    out.append(piece.bytes);
  return out;
}

}  // namespace skerrydownloadmanager::store
