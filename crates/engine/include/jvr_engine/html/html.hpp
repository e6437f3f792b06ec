#pragma once
// A tolerant scanner for web pages: no document tree, never fails; broken markup gives fewer or
// shorter results.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/url/url.hpp"

namespace jvr_engine::html {

// One tag: the offset of its "<" in the page and its text through the first ">" after the
// name (or to the end of the page).
struct Tag {
  std::size_t offset = 0;
  std::string_view text;

  bool operator==(const Tag&) const = default;
};

// The tags of one name, in document order, found lazily. Holds a lower-cased copy of the page;
// the tags' texts are views of the page as written, which must outlive the scan.
class TagScan {
 public:
  TagScan(std::string_view page, std::string_view name);

  std::optional<Tag> next();

  class iterator {
   public:
    using value_type = Tag;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(TagScan* scan) : scan_(scan) { ++*this; }
    const Tag& operator*() const { return *current_; }
    const Tag* operator->() const { return &*current_; }
    iterator& operator++() {
      current_ = scan_->next();
      if (!current_) scan_ = nullptr;
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(const iterator& other) const { return scan_ == other.scan_; }

   private:
    TagScan* scan_ = nullptr;
    std::optional<Tag> current_;
  };

  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }

 private:
  std::string_view page_;
  std::string lower_;
  std::string needle_;
  std::size_t position_ = 0;
};

TagScan tags(std::string_view page, std::string_view name);

// The raw value (character references left alone) of the first attribute with that name.
std::optional<std::string> attribute(std::string_view tag, std::string_view name);

// Character references replaced: the five XML names, nbsp and numeric references.
std::string decode(std::string_view text);

// Decoded, white space collapsed to single spaces; none when nothing is left.
std::optional<std::string> text(std::string_view fragment);

// The visible text of the first element whose class list holds the class.
std::optional<std::string> text_of_class(std::string_view page, std::string_view class_name);

// The page without comments, scripts and style sheets.
std::string markup(std::string_view page);

// The page's distinct download links (http, https, ftp, ftps, ftpes, magnet), absolute, without
// fragments, in document order.
std::vector<url::Url> links(std::string_view page, const url::Url& page_url);

}  // namespace jvr_engine::html
