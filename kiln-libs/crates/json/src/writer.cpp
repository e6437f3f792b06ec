#include "kiln_json/writer.hpp"

#include "scan.hpp"

#include <charconv>
#include <cstdio>

namespace kiln_json {

void Writer::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

void Writer::newline_indent() {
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
  if (!empty_.back()) out_.push_back(',');
  empty_.back() = false;
  newline_indent();
}

void Writer::key(std::string_view name) {
  if (!empty_.back()) out_.push_back(',');
  empty_.back() = false;
  newline_indent();
  quoted(name);
  out_.append(": ");
  after_key_ = true;
}

void Writer::begin_object() {
  value_start();
  out_.push_back('{');
  empty_.push_back(true);
}

void Writer::end_object() {
  const bool was_empty = empty_.back();
  empty_.pop_back();
  if (!was_empty) newline_indent();
  out_.push_back('}');
}

void Writer::begin_array() {
  value_start();
  out_.push_back('[');
  empty_.push_back(true);
}

void Writer::end_array() {
  const bool was_empty = empty_.back();
  empty_.pop_back();
  if (!was_empty) newline_indent();
  out_.push_back(']');
}

void Writer::string(std::string_view text) {
  value_start();
  quoted(text);
}

void Writer::quoted(std::string_view text) {
  out_.push_back('"');
  bool high = false;
  std::size_t i = 0;
  while (true) {
    const std::size_t run = plain_run(text.data() + i, text.size() - i, high);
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
  }
  out_.push_back('"');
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
