#pragma once
// A streaming writer of pretty JSON (two-space indentation, one member or element a line,
// ": " after keys), byte for byte the form nlohmann's dump(2) gives, without building a tree:
// the list file is large and written often.

#include <cstdint>
#include <string>
#include <string_view>

#include "kiln_text/utf8.hpp"

namespace kiln_json {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  // A writer of one value that stands `depth` containers deep in a larger text, indented as
  // it would be there.
  Writer(std::string& out, std::size_t depth)
      : out_(out), empty_(depth, kFilled), after_key_(true) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  // Text must be UTF-8; the first invalid byte fails the writer.
  void string(std::string_view text);
  void u64(std::uint64_t n);
  void i64(std::int64_t n);
  void boolean(bool b);
  void null();
  // An array of a number and a text, byte for byte what begin_array, i64, string and end_array
  // write, in one step: a list file is mostly such lines of its downloads' logs.
  void number_and_text(std::int64_t n, std::string_view text);
  // A value already written in pretty form at depth 0; it is indented to the current depth.
  void pretty(std::string_view text);
  // Whether the open container holds nothing yet.
  bool at_first() const { return empty_.back() == kEmpty; }
  // An element of the open array was put in place outside this writer.
  void placed() { empty_.back() = kFilled; }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string message);

 private:
  static constexpr char kEmpty = 1;
  static constexpr char kFilled = 0;

  void value_start();
  // A line break and the indent of the open containers, after a comma when `comma` is set.
  void next_line(bool comma);
  void quoted(std::string_view text);

  std::string& out_;
  // One byte per open container, kEmpty while it holds nothing yet; a string, so that the few
  // levels a file has need no allocation.
  std::string empty_;
  bool after_key_ = false;
  std::string error_;
};

using kiln_text::invalid_utf8_at;

}  // namespace kiln_json
