// Message lines as they come from a pipe.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "jvr_mcp/rpc/lines.hpp"

namespace jvr_mcp::rpc {
namespace {

// Every line the reader gives for these bytes, written by another thread in small pieces.
std::vector<std::string> read_back(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::jthread writer([&] {
    for (std::size_t at = 0; at < bytes.size(); at += 7000) {
      const std::string piece = bytes.substr(at, 7000);
      EXPECT_EQ(::write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    ::close(fds[1]);
  });
  LineReader reader(fds[0]);
  std::vector<std::string> lines;
  while (auto line = reader.next())
    lines.push_back(*line);
  writer.join();
  ::close(fds[0]);
  return lines;
}

TEST(LineReader, DropsLineEndsAndByteOrderMarks) {
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(read_back("a\nb\r\n\xEF\xBB\xBF{}\n\n" + big + "\nlast"),
            (std::vector<std::string>{"a", "b", "{}", "", big, "last"}));
  EXPECT_EQ(read_back(""), std::vector<std::string>{});
  EXPECT_EQ(read_back("only\r\n"), std::vector<std::string>{"only"});
}

}  // namespace
}  // namespace jvr_mcp::rpc
