/*
 * Turns a file descriptor into whole lines and back. Reading gathers chunks in a buffer until it
 * holds a line feed and keeps the rest for the next call.
 */
#include "jvr_mcp/rpc/lines.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace jvr_mcp::rpc {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string cleaned(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  return line;
}

// One write may take only part of the bytes, so the rest is sent again until nothing is left.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

std::optional<std::string> LineReader::next() {
  for (;;) {
    auto end = buffered_.find('\n', scanned_);
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      scanned_ = 0;
      return cleaned(std::move(line));
    }
    // Marks what holds no line feed, so a long line isn't searched from its start after each
    // chunk.
    scanned_ = buffered_.size();
    if (ended_) {
      // After the end, leftover bytes go out once as the last line; the next call finds the buffer
      // empty.
      if (buffered_.empty()) return std::nullopt;
      std::string line = std::move(buffered_);
      buffered_.clear();
      scanned_ = 0;
      return cleaned(std::move(line));
    }
    char chunk[65536];
    ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended_ = true;
      continue;
    }
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

bool write_line(int fd, std::string_view line) {
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line);
  out.push_back('\n');
  return write_all(fd, out);
}

}  // namespace jvr_mcp::rpc
