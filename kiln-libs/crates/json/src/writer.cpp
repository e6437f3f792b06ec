#include "kiln_json/writer.hpp"

#include "scan.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace kiln_json {

void Writer::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

namespace {

// A comma, a line break and the indent of 31 levels: the separators are cut from it.
constexpr auto kSeparatorBytes = [] {
  std::array<char, 2 + 31 * 2> bytes{};
  bytes[0] = ',';
  bytes[1] = '\n';
  for (std::size_t i = 2; i < bytes.size(); ++i)
    bytes[i] = ' ';
  return bytes;
}();
constexpr std::string_view kSeparator(kSeparatorBytes.data(), kSeparatorBytes.size());

}  // namespace

void Writer::next_line(bool comma) {
  const std::size_t length = 2 + empty_.size() * 2;
  if (length <= kSeparator.size()) {
    const std::size_t from = comma ? 0 : 1;
    out_.append(kSeparator.data() + from, length - from);
    return;
  }
  if (comma) out_.push_back(',');
  out_.push_back('\n');
  out_.append(empty_.size() * 2, ' ');
}

void Writer::value_start() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;
  // An array element.
  next_line(empty_.back() == kFilled);
  empty_.back() = kFilled;
}

void Writer::key(std::string_view name) {
  next_line(empty_.back() == kFilled);
  empty_.back() = kFilled;
  quoted(name);
  out_.append(": ");
  after_key_ = true;
}

void Writer::begin_object() {
  value_start();
  out_.push_back('{');
  empty_.push_back(kEmpty);
}

void Writer::end_object() {
  const bool was_empty = empty_.back() == kEmpty;
  empty_.pop_back();
  if (!was_empty) next_line(false);
  out_.push_back('}');
}

void Writer::begin_array() {
  value_start();
  out_.push_back('[');
  empty_.push_back(kEmpty);
}

void Writer::end_array() {
  const bool was_empty = empty_.back() == kEmpty;
  empty_.pop_back();
  if (!was_empty) next_line(false);
  out_.push_back(']');
}

void Writer::string(std::string_view text) {
  value_start();
  quoted(text);
}

void Writer::quoted(std::string_view text) {
  bool high = false;
  std::size_t run = plain_run(text.data(), text.size(), high);
  if (run == text.size()) {
    // Most text needs no escape: it goes in with its quotes in one step.
    const std::size_t at = out_.size();
    const std::size_t end = at + text.size() + 2;
    out_.resize_and_overwrite(end, [&](char* data, std::size_t) {
      data[at] = '"';
      // An empty view may hold no address at all.
      if (!text.empty()) std::memcpy(data + at + 1, text.data(), text.size());
      data[end - 1] = '"';
      return end;
    });
  } else {
    out_.push_back('"');
    std::size_t i = 0;
    while (true) {
      out_.append(text.data() + i, run);
      i += run;
      if (i >= text.size()) break;
      const auto c = static_cast<unsigned char>(text[i++]);
      switch (c) {
        case '"':
          out_.append("\\\"");
          break;
        case '\\':
          out_.append("\\\\");
          break;
        case '\b':
          out_.append("\\b");
          break;
        case '\f':
          out_.append("\\f");
          break;
        case '\n':
          out_.append("\\n");
          break;
        case '\r':
          out_.append("\\r");
          break;
        case '\t':
          out_.append("\\t");
          break;
        default: {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out_.append(buf);
        }
      }
      run = plain_run(text.data() + i, text.size() - i, high);
    }
    out_.push_back('"');
  }
  // Only text with bytes above ASCII can be invalid.
  if (!high) return;
  if (const auto bad = invalid_utf8_at(text); bad != std::string_view::npos) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(text[bad]));
    fail("invalid UTF-8 byte at index " + std::to_string(bad) + ": 0x" + hex);
  }
}

void Writer::u64(std::uint64_t n) {
  value_start();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, end);
}

void Writer::i64(std::int64_t n) {
  value_start();
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, end);
}

void Writer::number_and_text(std::int64_t n, std::string_view text) {
  bool high = false;
  // Text to escape or to check as UTF-8, and indents past the separator's, take the long way.
  if (plain_run(text.data(), text.size(), high) != text.size() || high ||
      4 + empty_.size() * 2 > kSeparator.size()) {
    begin_array();
    i64(n);
    string(text);
    end_array();
    return;
  }
  value_start();
  char digits[24];
  const auto [digits_end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  const auto count = static_cast<std::size_t>(digits_end - digits);
  // The separators inside: a line break and the indent of the element, then of the array.
  const std::string_view inner = kSeparator.substr(1, 3 + empty_.size() * 2);
  const std::string_view outer = kSeparator.substr(1, 1 + empty_.size() * 2);
  const std::size_t at = out_.size();
  const std::size_t length =
      1 + inner.size() + count + 1 + inner.size() + text.size() + 2 + outer.size() + 1;
  // Every byte of the room is written here: none is cleared first.
  out_.resize_and_overwrite(at + length, [&](char* data, std::size_t) {
    char* p = data + at;
    const auto put = [&p](std::string_view bytes) {
      std::memcpy(p, bytes.data(), bytes.size());
      p += bytes.size();
    };
    *p++ = '[';
    put(inner);
    put({digits, count});
    *p++ = ',';
    put(inner);
    *p++ = '"';
    put(text);
    *p++ = '"';
    put(outer);
    *p = ']';
    return at + length;
  });
}

void Writer::boolean(bool b) {
  value_start();
  out_.append(b ? "true" : "false");
}

void Writer::null() {
  value_start();
  out_.append("null");
}

void Writer::pretty(std::string_view text) {
  value_start();
  const std::size_t indent = empty_.size() * 2;
  std::size_t from = 0;
  while (true) {
    const auto nl = text.find('\n', from);
    if (nl == std::string_view::npos) {
      out_.append(text.substr(from));
      return;
    }
    out_.append(text.substr(from, nl + 1 - from));
    out_.append(indent, ' ');
    from = nl + 1;
  }
}

}  // namespace kiln_json
