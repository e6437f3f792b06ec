/*
 * Keeps the log as small entries over one shared text buffer: an entry holds a time, a start and a
 * length, and the texts lie end to end in line order. Edits must change both together.
 */
#include "skerrydownloadmanager/model/item_log.hpp"

#include <algorithm>

namespace skerrydownloadmanager::model {

ItemLog::ItemLog(std::initializer_list<LogLine> lines) {
  std::size_t bytes = 0;
  for (const LogLine& line : lines)
    bytes += line.text.size();
  reserve(lines.size(), bytes);
  for (const LogLine& line : lines)
    push_back(line);
}

void ItemLog::push_back(std::int64_t at, std::string_view text) {
  // The start is the buffer's length before the append, so the entry goes in first.
  lines_.push_back(
      {at, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size())});
  text_.append(text);
}

void ItemLog::pop_front() {
  if (lines_.empty()) return;
  const std::uint32_t gone = lines_.front().size;
  lines_.erase(lines_.begin());
  // The texts sit in line order, so the oldest one leads the buffer.
  text_.erase(0, gone);
  // With texts of 5 and 3 bytes, the second start drops from 5 to 0.
  for (Entry& e : lines_)
    e.begin -= gone;
}

void ItemLog::pop_back() {
  if (lines_.empty()) return;
  text_.resize(lines_.back().begin);
  lines_.pop_back();
}

void ItemLog::clear() {
  lines_.clear();
  text_.clear();
}

void ItemLog::reserve(std::size_t lines, std::size_t bytes) {
  lines_.reserve(lines);
  text_.reserve(bytes);
}

bool ItemLog::operator==(const ItemLog& other) const {
  return std::ranges::equal(*this, other);
}

}  // namespace skerrydownloadmanager::model
