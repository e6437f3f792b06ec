#include "skerrydownloadmanager/store/encoded.hpp"

namespace skerrydownloadmanager::store {

void Encoded::add(std::string bytes) {
  if (bytes.empty()) return;
  auto owner = std::make_shared<const std::string>(std::move(bytes));
  const std::string_view view = *owner;
  add(std::move(owner), view);
}

void Encoded::add(std::shared_ptr<const std::string> owner, std::string_view bytes) {
  if (bytes.empty()) return;
  size_ += bytes.size();
  pieces_.push_back({std::move(owner), bytes});
}

std::string_view Encoded::view(std::string& scratch) const {
  if (pieces_.empty()) return {};
  if (pieces_.size() == 1) return pieces_.front().bytes;
  scratch = joined();
  return scratch;
}

std::string Encoded::joined() const {
  std::string out;
  out.reserve(size_);
  for (const auto& piece : pieces_)
    out.append(piece.bytes);
  return out;
}

}  // namespace skerrydownloadmanager::store
