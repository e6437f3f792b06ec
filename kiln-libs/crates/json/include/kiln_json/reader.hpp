#pragma once
// A strict pull reader of one JSON text: exact types, unsigned and signed 64-bit ranges,
// UTF-8 checked, a nesting cap. Records read themselves member by member with it, so a large
// list file is read without building a tree. The first error is kept; every later call fails.

#include <cstdint>
#include <string>
#include <string_view>

namespace kiln_json {

// The deepest nesting of containers any reader takes.
inline constexpr std::size_t kMaxDepth = 64;

enum class Kind : std::uint8_t { Object, Array, String, Number, Bool, Null, Bad };

class Reader {
 public:
  static constexpr std::size_t kMaxDepth = kiln_json::kMaxDepth;

  explicit Reader(std::string_view text) : text_(text) {}

  // The kind of the next value, after white space.
  Kind peek();

  bool begin_object();
  // The next key of the open object, or false at its end (then consumed) or on an error.
  bool next_key(std::string_view& key);
  bool begin_array();
  // True when another element follows; false at the array's end (consumed) or on an error.
  bool next_element();

  bool string(std::string& out);
  bool u64(std::uint64_t& out);
  bool i64(std::int64_t& out);
  bool boolean(bool& out);
  // Reads a number of any form and gives its text as written.
  bool number(std::string_view& out);
  // Consumes a null and returns true; leaves anything else in place and returns false.
  bool null();
  // Reads any value for its syntax alone.
  bool skip();
  // Reads any value for its syntax and gives its text as written.
  bool raw(std::string_view& out);

  // Only white space is left.
  bool at_end();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool fail(std::string message);
  // "invalid type: string, expected u64" for the next value.
  bool wrong_type(std::string_view expected);
  // Line and column (both from 1) of the place reached, for messages.
  std::string where() const;
  // The bytes read so far and the whole text's length, for an estimate of what is left.
  std::size_t offset() const { return pos_; }
  std::size_t size() const { return text_.size(); }

 private:
  void skip_space();
  bool expect(char c);
  bool string_view_or_copy(std::string& scratch, std::string_view& out);
  bool number_text(std::string_view& out);
  bool plain_integer(bool signed_ok, std::size_t digits, bool& negative, std::uint64_t& magnitude);
  bool literal(std::string_view word);
  // skip() in one loop over the bytes, for text it takes as it stands; false, with nothing
  // recorded, at the first thing it does not, which the step-by-step reading then reports.
  bool skip_quickly();
  bool skip_stepwise();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  // Whether the open container has had a member yet (a bit per level, up to kMaxDepth).
  std::uint64_t started_ = 0;
  std::string key_scratch_;
  std::string value_scratch_;
  std::string error_;
};

std::string_view kind_name(Kind kind);

}  // namespace kiln_json
