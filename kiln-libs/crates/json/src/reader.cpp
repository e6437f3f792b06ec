/*
 * Reads JSON text forward from one position, with no tree behind it. Each typed read peeks at the
 * next value's first byte, checks the kind and then consumes the value. Containers are walked by a
 * begin call and a loop on `next_key` or `next_element`, whose value must be read or skipped
 * before the next turn. Depth and a bit per level tell whether a comma is due. The first error is
 * stored, after which `peek` reports Bad and typed reads fail.
 */
#include "kiln_json/reader.hpp"

#include <charconv>

#include "kiln_json/writer.hpp"
#include "kiln_text/hex.hpp"
#include "kiln_text/utf8.hpp"
#include "scan.hpp"

namespace kiln_json {

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Object:
      return "a map";
    case Kind::Array:
      return "a sequence";
    case Kind::String:
      return "string";
    case Kind::Number:
      return "number";
    case Kind::Bool:
      return "boolean";
    case Kind::Null:
      return "null";
    case Kind::Bad:
      break;
  }
  return "invalid JSON";
}

// Gives false so that a caller can record and return in one statement. Later failures, often
// results of the first, do not overwrite it.
bool Reader::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool Reader::wrong_type(std::string_view expected) {
  const Kind k = peek();
  // When no value could be found at all, peek's own error is the better account and stays.
  if (!ok()) return false;
  return fail("invalid type: " + std::string(kind_name(k)) + ", expected " + std::string(expected));
}

// Counts from the start of the text on each call, so it belongs in error paths, not in loops.
// Columns count bytes, not characters.
std::string Reader::where() const {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

void Reader::skip_space() {
  pos_ += space_run(text_.data() + pos_, text_.size() - pos_);
}

// Judges by the first byte and consumes nothing but white space. `tx` is thus reported as Bool,
// and the reading of the literal refuses it.
Kind Reader::peek() {
  if (!ok()) return Kind::Bad;
  skip_space();
  if (pos_ >= text_.size()) {
    fail("EOF while parsing a value");
    return Kind::Bad;
  }
  switch (text_[pos_]) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
    case 'f':
      return Kind::Bool;
    case 'n':
      return Kind::Null;
    case '-':
      return Kind::Number;
    default:
      if (text_[pos_] >= '0' && text_[pos_] <= '9') return Kind::Number;
      fail("expected value");
      return Kind::Bad;
  }
}

bool Reader::expect(char c) {
  skip_space();
  if (pos_ < text_.size() && text_[pos_] == c) {
    ++pos_;
    return true;
  }
  if (pos_ >= text_.size()) return fail("EOF while parsing");
  return fail(std::string("expected `") + c + "`");
}

bool Reader::begin_object() {
  const Kind k = peek();
  // Bad has its error recorded already; any other kind gets a type error.
  if (k != Kind::Object) return k == Kind::Bad ? false : wrong_type("an object");
  // Also keeps the shift below in range: the deepest container allowed, the 64th, uses bit 63.
  if (depth_ >= kMaxDepth) return fail("recursion limit exceeded");
  ++pos_;
  ++depth_;
  // A sibling closed earlier at this level may have left its bit set; uncleared, the first member
  // would be expected to follow a comma.
  started_ &= ~(std::uint64_t{1} << (depth_ - 1));
  return true;
}

bool Reader::begin_array() {
  const Kind k = peek();
  if (k != Kind::Array) return k == Kind::Bad ? false : wrong_type("a sequence");
  if (depth_ >= kMaxDepth) return fail("recursion limit exceeded");
  ++pos_;
  ++depth_;
  started_ &= ~(std::uint64_t{1} << (depth_ - 1));
  return true;
}

bool Reader::next_key(std::string_view& key) {
  if (!ok()) return false;
  skip_space();
  // Needs an open container: at depth 0 the subtraction would wrap and the shift be undefined.
  const std::uint64_t bit = std::uint64_t{1} << (depth_ - 1);
  // Tested before the comma is taken, so in `{"a":1,}` the brace after the comma is refused as a
  // key.
  if (pos_ < text_.size() && text_[pos_] == '}') {
    ++pos_;
    --depth_;
    return false;
  }
  if (started_ & bit) {
    if (!expect(',')) return false;
    skip_space();
  }
  started_ |= bit;
  if (pos_ >= text_.size() || text_[pos_] != '"') return fail("key must be a string");
  // The key is a view into the text or, when it held an escape, into key_scratch_, which the next
  // escaped key overwrites. Copy it before reading a nested object.
  if (!string_view_or_copy(key_scratch_, key)) return false;
  return expect(':');
}

// Unlike next_key it leaves the element unread. In `[1,]` it returns true after the comma, and the
// read of the element then fails with "expected value".
bool Reader::next_element() {
  if (!ok()) return false;
  skip_space();
  const std::uint64_t bit = std::uint64_t{1} << (depth_ - 1);
  if (pos_ < text_.size() && text_[pos_] == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (started_ & bit) {
    if (!expect(',')) return false;
  }
  started_ |= bit;
  return true;
}

// The string at pos_: a view into the text when it holds no escape, else decoded into scratch.
bool Reader::string_view_or_copy(std::string& scratch, std::string_view& out) {
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  const char* data = text_.data();
  const std::size_t n = text_.size();
  // Decoded escapes are valid UTF-8 by themselves: only bytes above ASCII in the text need
  // the check.
  bool high = false;
  // `high` gathers over the runs whether a byte above ASCII was seen, so pure ASCII strings skip
  // the UTF-8 check.
  std::size_t i = start + plain_run(data + start, n - start, high);
  if (i >= n) return fail("EOF while parsing a string");
  auto check_utf8 = [&](std::string_view piece) {
    if (high && invalid_utf8_at(piece) != std::string_view::npos) {
      return fail("invalid UTF-8 in a string");
    }
    return true;
  };
  if (data[i] == '"') {
    out = text_.substr(start, i - start);
    pos_ = i + 1;
    return check_utf8(out);
  }
  // The first run ended at an escape or a control byte; what was read so far is copied, and
  // decoding goes on from there.
  scratch.assign(data + start, i - start);
  while (i < n) {
    const std::size_t run = plain_run(data + i, n - i, high);
    scratch.append(data + i, run);
    i += run;
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == '"') {
      pos_ = i + 1;
      out = scratch;
      return check_utf8(out);
    }
    // JSON requires these to be escaped, so a raw line break inside a string is an error.
    if (c < 0x20) {
      pos_ = i;
      return fail("control character in a string");
    }
    // With the quote and the control bytes ruled out, the byte is taken for a backslash. This
    // relies on plain_run stopping at nothing else.
    if (i + 1 >= n) break;
    const char e = data[i + 1];
    i += 2;
    switch (e) {
      case '"':
        scratch.push_back('"');
        break;
      case '\\':
        scratch.push_back('\\');
        break;
      case '/':
        scratch.push_back('/');
        break;
      case 'b':
        scratch.push_back('\b');
        break;
      case 'f':
        scratch.push_back('\f');
        break;
      case 'n':
        scratch.push_back('\n');
        break;
      case 'r':
        scratch.push_back('\r');
        break;
      case 't':
        scratch.push_back('\t');
        break;
      case 'u': {
        auto read4 = [&](std::uint32_t& v) {
          // Four digits must remain; `i` moves on only when all four are valid.
          if (i + 4 > n) return false;
          v = 0;
          for (int k = 0; k < 4; ++k) {
            const int d = kiln_text::hex_value(data[i + k]);
            if (d < 0) return false;
            v = (v << 4) | static_cast<std::uint32_t>(d);
          }
          i += 4;
          return true;
        };
        std::uint32_t cp = 0;
        if (!read4(cp)) {
          pos_ = i;
          return fail("invalid escape");
        }
        // Code points above U+FFFF come as two escapes, and a leading half with no trailing half
        // has no UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          std::uint32_t low = 0;
          if (i + 2 > n || data[i] != '\\' || data[i + 1] != 'u') {
            pos_ = i;
            return fail("lone leading surrogate in hex escape");
          }
          i += 2;
          if (!read4(low) || low < 0xDC00 || low > 0xDFFF) {
            pos_ = i;
            return fail("invalid unicode code point");
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          pos_ = i;
          return fail("lone trailing surrogate in hex escape");
        }
        kiln_text::append_utf8(scratch, static_cast<char32_t>(cp));
        break;
      }
      default:
        pos_ = i;
        return fail("invalid escape");
    }
  }
  // The text ended inside the string or right after a backslash.
  pos_ = n;
  return fail("EOF while parsing a string");
}

bool Reader::string(std::string& out) {
  const Kind k = peek();
  if (k != Kind::String) return k == Kind::Bad ? false : wrong_type("a string");
  std::string_view view;
  // `out` itself serves as scratch, so a decoded string needs no second copy. On failure it may
  // hold a part of the text.
  if (!string_view_or_copy(out, view)) return false;
  // A view into the text still has to be copied out; a decoded one already lies in `out`.
  if (view.data() != out.data()) out.assign(view);
  return true;
}

// Reads one number by JSON's grammar and moves past it. `out` gets the digits of an integer, sign
// included, and is left empty for a fraction or an exponent: `-12` gives "-12", `1.5` gives
// nothing.
bool Reader::number_text(std::string_view& out) {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  std::size_t i = pos_;
  if (i < n && text_[i] == '-') ++i;
  if (i >= n) return fail("EOF while parsing a number");
  // A leading zero stands alone: `01` ends after the 0, and the 1 is left for the next read to
  // refuse.
  if (text_[i] == '0') {
    ++i;
  } else if (text_[i] >= '1' && text_[i] <= '9') {
    while (i < n && text_[i] >= '0' && text_[i] <= '9')
      ++i;
  } else {
    pos_ = i;
    return fail("invalid number");
  }
  bool integral = true;
  if (i < n && text_[i] == '.') {
    integral = false;
    ++i;
    const std::size_t digits = i;
    while (i < n && text_[i] >= '0' && text_[i] <= '9')
      ++i;
    // At least one digit must follow the point, so `1.` is refused; `1e+` fails the same way
    // below.
    if (i == digits) {
      pos_ = i;
      return fail("invalid number");
    }
  }
  if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
    integral = false;
    ++i;
    if (i < n && (text_[i] == '+' || text_[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < n && text_[i] >= '0' && text_[i] <= '9')
      ++i;
    if (i == digits) {
      pos_ = i;
      return fail("invalid number");
    }
  }
  out = text_.substr(start, i - start);
  pos_ = i;
  // The form decides, not the value: `1e3` counts as no integer though it is whole.
  if (!integral) out = {};
  return true;
}

// The common number, a plain integer of at most `digits` digits (a minus sign before it when
// `signed_ok`), read in one pass; anything else is left to the full reading.
bool Reader::plain_integer(bool signed_ok, std::size_t digits, bool& negative,
                           std::uint64_t& magnitude) {
  const char* data = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = pos_;
  // Where no sign is allowed, a minus leaves no digits read, and the check below hands the number
  // to the full reading, which words the error.
  negative = signed_ok && i < n && data[i] == '-';
  if (negative) ++i;
  const std::size_t first = i;
  std::uint64_t v = 0;
  if (i < n && data[i] == '0') {
    ++i;
  } else {
    // The cap on digits is what keeps `v` from overflowing; each caller picks one that suits its
    // type.
    while (i < n && data[i] >= '0' && data[i] <= '9' && i - first < digits) {
      v = v * 10 + static_cast<std::uint64_t>(data[i] - '0');
      ++i;
    }
  }
  if (i == first) return false;
  // A further digit means the number is too long or has a leading zero; a point or an exponent
  // means it is no plain integer. pos_ has not moved, so the full reading starts afresh.
  if (i < n &&
      ((data[i] >= '0' && data[i] <= '9') || data[i] == '.' || data[i] == 'e' || data[i] == 'E')) {
    return false;
  }
  magnitude = v;
  pos_ = i;
  return true;
}

bool Reader::u64(std::uint64_t& out) {
  const Kind k = peek();
  if (k != Kind::Number) return k == Kind::Bad ? false : wrong_type("u64");
  bool negative = false;
  // Any 19 digits fit, the largest being 9999999999999999999; a 20-digit number may or may not,
  // and is left to from_chars.
  if (plain_integer(false, 19, negative, out)) return true;
  const std::size_t at = pos_;
  std::string_view digits;
  if (!number_text(digits)) return false;
  if (digits.empty()) {
    // Goes back to the number's start, so that where() points at it and not behind it.
    pos_ = at;
    return fail("invalid type: floating point, expected u64");
  }
  if (digits.front() == '-') {
    pos_ = at;
    return fail("invalid value: integer `" + std::string(digits) + "`, expected u64");
  }
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  // 18446744073709551615 is taken here, while one more is out of range.
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    pos_ = at;
    return fail("number out of range");
  }
  return true;
}

bool Reader::i64(std::int64_t& out) {
  const Kind k = peek();
  if (k != Kind::Number) return k == Kind::Bad ? false : wrong_type("i64");
  bool negative = false;
  std::uint64_t magnitude = 0;
  // Any 18 digits fit with either sign, so the negation below cannot overflow. The lowest value,
  // -9223372036854775808, has 19 and goes through from_chars.
  if (plain_integer(true, 18, negative, magnitude)) {
    out = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
  }
  const std::size_t at = pos_;
  std::string_view digits;
  if (!number_text(digits)) return false;
  if (digits.empty()) {
    pos_ = at;
    return fail("invalid type: floating point, expected i64");
  }
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    pos_ = at;
    return fail("number out of range");
  }
  return true;
}

bool Reader::number(std::string_view& out) {
  const Kind k = peek();
  if (k != Kind::Number) return k == Kind::Bad ? false : wrong_type("a number");
  const std::size_t at = pos_;
  std::string_view digits;
  if (!number_text(digits)) return false;
  // Cut by position because number_text gives an empty view for fractions and exponents.
  out = text_.substr(at, pos_ - at);
  return true;
}

bool Reader::literal(std::string_view word) {
  // Nothing is checked after the word: `truex` leaves the x for the next read to refuse.
  if (text_.substr(pos_, word.size()) != word) return fail("expected value");
  pos_ += word.size();
  return true;
}

bool Reader::boolean(bool& out) {
  const Kind k = peek();
  if (k != Kind::Bool) return k == Kind::Bad ? false : wrong_type("a boolean");
  out = text_[pos_] == 't';
  return literal(out ? "true" : "false");
}

bool Reader::null() {
  // False may also mean an error, since peek records one at the end of the text or on a bad byte;
  // ok() tells the difference.
  if (peek() != Kind::Null) return false;
  return literal("null");
}

// Recursion is bounded because the begin calls refuse nesting beyond kMaxDepth. Duplicate keys
// pass, as keys are not compared.
bool Reader::skip_stepwise() {
  switch (peek()) {
    case Kind::Object: {
      if (!begin_object()) return false;
      std::string_view key;
      while (next_key(key)) {
        if (!skip_stepwise()) return false;
      }
      return ok();
    }
    case Kind::Array:
      if (!begin_array()) return false;
      while (next_element()) {
        if (!skip_stepwise()) return false;
      }
      return ok();
    case Kind::String: {
      std::string_view view;
      // Scratch of its own, so that a skipped string value does not overwrite a key the caller
      // still views.
      return string_view_or_copy(value_scratch_, view);
    }
    case Kind::Number: {
      std::string_view digits;
      return number_text(digits);
    }
    case Kind::Bool:
      return literal(text_[pos_] == 't' ? "true" : "false");
    case Kind::Null:
      return literal("null");
    case Kind::Bad:
      break;
  }
  return false;
}

bool Reader::raw(std::string_view& out) {
  // Moves to the value first, so the text given starts at its first byte. It is a view and lasts
  // as long as the text read.
  skip_space();
  const std::size_t start = pos_;
  if (!skip()) return false;
  out = text_.substr(start, pos_ - start);
  return true;
}

// Tells the position alone, not whether an error occurred or a container is still open, so it is
// asked after a value was read with success.
bool Reader::at_end() {
  skip_space();
  return pos_ == text_.size();
}

}  // namespace kiln_json
