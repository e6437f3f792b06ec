#pragma once
// An item's history: its lines' texts one after another in one buffer, so that a list of
// thousands of items with 50 lines each loads without an allocation per line.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace skerrydownloadmanager::model {

struct LogLine {
  std::int64_t at = 0;  // Unix seconds
  std::string text;

  bool operator==(const LogLine&) const = default;
};

class ItemLog {
 public:
  // A line as kept: its text lives in the log and lasts until the log changes.
  struct Line {
    std::int64_t at = 0;
    std::string_view text;

    bool operator==(const Line&) const = default;
  };

  class Iterator {
   public:
    using value_type = Line;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::input_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;

    Iterator() = default;
    Line operator*() const { return (*log_)[at_]; }
    Line operator[](difference_type n) const { return (*log_)[at_ + n]; }
    Iterator& operator++() { return *this += 1; }
    Iterator operator++(int) {
      Iterator was = *this;
      *this += 1;
      return was;
    }
    Iterator& operator--() { return *this -= 1; }
    Iterator operator--(int) {
      Iterator was = *this;
      *this -= 1;
      return was;
    }
    Iterator& operator+=(difference_type n) {
      at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

   private:
    friend class ItemLog;
    Iterator(const ItemLog* log, std::size_t at) : log_(log), at_(at) {}
    const ItemLog* log_ = nullptr;
    std::size_t at_ = 0;
  };

  ItemLog() = default;
  ItemLog(std::initializer_list<LogLine> lines);

  std::size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  Line operator[](std::size_t i) const {
    const Entry& e = lines_[i];
    return {e.at, std::string_view(text_).substr(e.begin, e.size)};
  }
  Line front() const { return (*this)[0]; }
  Line back() const { return (*this)[lines_.size() - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, lines_.size()}; }

  void push_back(std::int64_t at, std::string_view text);
  void push_back(const LogLine& line) { push_back(line.at, line.text); }
  // Drops the oldest line.
  void pop_front();
  // Drops the newest line.
  void pop_back();
  void clear();
  // Room for `lines` lines of `bytes` text in all.
  void reserve(std::size_t lines, std::size_t bytes);

  // Equal lines, however each log's buffer came to be.
  bool operator==(const ItemLog& other) const;
  // Asks the processor for the first few KiB of the log's buffers, which a reader is about to
  // walk; the processor's own reading ahead takes over from there.
  void read_ahead() const {
    constexpr std::size_t kAhead = 4096;
    const auto* lines = reinterpret_cast<const char*>(lines_.data());
    for (std::size_t at = 0; at < std::min(lines_.size() * sizeof(Entry), kAhead); at += 64)
      __builtin_prefetch(lines + at);
    for (std::size_t at = 0; at < std::min(text_.size(), kAhead); at += 64)
      __builtin_prefetch(text_.data() + at);
  }

 private:
  struct Entry {
    std::int64_t at = 0;
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
  };
  std::vector<Entry> lines_;
  std::string text_;
};

}  // namespace skerrydownloadmanager::model
