/*
 * Reads the end of the log back from its files. tail() starts with the current file and goes on to
 * the first rolled copy only when it still lacks lines; a file that cannot be read is skipped.
 */
#include <iterator>
#include <optional>

#include "jvr_crash/logs/logs.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_crash::logs {
namespace {

// A log rolls at 2 MiB; what stands in its place is not waited on nor read without end.
std::optional<std::string> read_whole(const std::filesystem::path& path) {
  auto bytes = kiln_os::read_own(path, kiln_os::bound::kStore);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A closing newline adds no empty line: "a\r\nb\n" gives "a" and "b", and so does the text
  // without its last newline.
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> tail(const std::filesystem::path& data, std::string_view name,
                              std::size_t count) {
  const std::filesystem::path folder = dir(data);
  std::vector<std::string> lines;
  for (const auto& path : {current(folder, name), rolled(folder, name, 1)}) {
    auto bytes = read_whole(path);
    if (!bytes) continue;
    auto these = split_lines(kiln_text::lossy_utf8(*bytes));
    // The files are visited newest first, so the lines gathered so far go behind the older ones.
    these.insert(these.end(), std::make_move_iterator(lines.begin()),
                 std::make_move_iterator(lines.end()));
    lines = std::move(these);
    if (lines.size() >= count) break;
  }
  // The size check keeps the subtraction inside the vector. Of 200 lines with a count of 150, the
  // first 50 go.
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

}  // namespace jvr_crash::logs
