#pragma once

#include <optional>
#include <string>

namespace jvr_mcp::rpc {

// Reads message lines from a file descriptor: a line feed ends a line, a carriage return
// before it and a byte-order mark at its start are dropped; a last line without a line feed
// still counts. A line may be of any length.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line; none at the end of input (or when reading fails).
  std::optional<std::string> next();

 private:
  int fd_;
  std::string buffered_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

// Writes the whole line and a line feed; false when the output is gone.
bool write_line(int fd, std::string_view line);

}  // namespace jvr_mcp::rpc
