/*
 * Formats single messages through a formatter from `line_formatter()` and checks the whole text
 * that comes out. The tests cover the field layout, the thread-name column and the escaping of
 * control characters. Each test makes its own formatter, but the column cases depend on the order
 * in which threads render.
 */
#include "jvr_crash/logs/lines.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "jvr_platform/thread_name.hpp"
#include "spdlog/details/log_msg.h"

namespace jvr_crash::logs {
namespace {

// The message is built and formatted on the calling thread, so a test chooses the thread name in
// the line by where it calls this.
std::string render(spdlog::formatter& f, spdlog::level::level_enum level, const char* target,
                   const char* text) {
  spdlog::details::log_msg msg(target, level, text);
  spdlog::memory_buf_t out;
  f.format(msg, out);
  return std::string(out.data(), out.size());
}

TEST(LogLines, LayoutIsTimeLevelThreadTargetAndMessage) {
  auto f = line_formatter();
  struct Case {
    spdlog::level::level_enum level;
    const char* word;
  };
  // Words are five characters wide, hence the space before INFO and WARN; critical shares ERROR.
  const Case cases[] = {{spdlog::level::trace, "TRACE"}, {spdlog::level::debug, "DEBUG"},
                        {spdlog::level::info, " INFO"},  {spdlog::level::warn, " WARN"},
                        {spdlog::level::err, "ERROR"},   {spdlog::level::critical, "ERROR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string line = render(*f, c.level, "jvr_engine::download", "started x=1");
    const std::regex layout(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z )" + std::string(c.word) +
                            R"( +main jvr_engine::download: started x=1\n)");
    EXPECT_TRUE(std::regex_match(line, layout)) << line;
  }
}

TEST(LogLines, ThreadNamesAreRightAlignedToTheWidestSoFar) {
  auto f = line_formatter();
  std::string named;
  std::string unnamed;
  // Joined at once: the ten-character name must have been rendered before the two later lines can
  // show its width.
  std::thread([&] {
    jvr_platform::set_current_thread_name("list saver");
    named = render(*f, spdlog::level::info, "t", "m");
  }).join();
  std::thread([&] { unnamed = render(*f, spdlog::level::info, "t", "m"); }).join();
  // Ten less the four letters of "main" is six spaces of padding; the separator makes seven.
  const std::string after = render(*f, spdlog::level::info, "t", "m");

  EXPECT_NE(named.find(" INFO list saver t: m"), std::string::npos) << named;
  EXPECT_TRUE(std::regex_search(unnamed, std::regex(R"( INFO +ThreadId\(\d{2,}\) t: m)")))
      << unnamed;
  // "main" padded to at least the ten characters of "list saver".
  EXPECT_TRUE(std::regex_search(after, std::regex(R"( INFO {7,}main t: m)"))) << after;
}

TEST(LogLines, ControlCharactersAreEscapedSoAnEventStaysOneLine) {
  auto f = line_formatter();
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"a\nb\r\tc", "a\\nb\\r\\tc"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\x1b]0;pwned\x07title", "\\x1b]0;pwned\\x07title"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\u{9b}2J"},
      {"lone\x9bRAW", "lone\\x9bRAW"},
      {"bad\xe2\x80\xaegpj.exe", "bad\\u{202e}gpj.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string line = render(*f, spdlog::level::warn, "jvr::torrent", c.text);
    EXPECT_TRUE(line.ends_with(std::string(" jvr::torrent: ") + c.written + "\n")) << line;
  }
}

}  // namespace
}  // namespace jvr_crash::logs
