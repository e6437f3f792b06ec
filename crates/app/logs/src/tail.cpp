/*
 * Returns the last lines of a named log, oldest first, joining the current file with the one
 * rolled before it. Each file is read whole, has its UTF-8 repaired and is split into lines, and
 * the older file's lines go in front of the newer's. A file that cannot be read is skipped, so a
 * log with neither file gives an empty list.
 */
#include <fstream>
#include <iterator>
#include <optional>

#include "jvr_crash/logs/logs.hpp"

namespace jvr_crash::logs {
namespace {

// An empty file gives an empty string; only a failed open or read gives nothing.
std::optional<std::string> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Every invalid UTF-8 sequence becomes U+FFFD.
std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      // Four lead bytes narrow the second byte's range: E0 and F0 would otherwise admit overlong
      // forms, ED surrogates, and F4 values above U+10FFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    // Counts the bytes that fit, the lead included. E2 82 41 stops at 2, so one U+FFFD replaces E2
    // 82 and 41 is read next as "A".
    std::size_t good = 0;
    if (n > 0) {
      good = 1;
      for (std::size_t k = 1; k <= n && i + k < bytes.size(); ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        const bool fits = k == 1 ? (b >= lo && b <= hi) : (b & 0xC0) == 0x80;
        if (!fits) break;
        ++good;
      }
    }
    if (n > 0 && good == n + 1) {
      out.append(bytes.substr(i, n + 1));
      i += n + 1;
    } else {
      out.append("\xEF\xBF\xBD");
      // A byte that cannot lead a sequence leaves the count at 0; stepping at least one byte keeps
      // the loop moving.
      i += std::max<std::size_t>(good, 1);
    }
  }
  return out;
}

// A closing newline adds no empty line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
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
  // Newest first, so the rolled file is read only when the current one holds fewer than `count`
  // lines.
  for (const auto& path : {current(folder, name), rolled(folder, name, 1)}) {
    auto bytes = read_whole(path);
    if (!bytes) continue;
    auto these = split_lines(lossy(*bytes));
    these.insert(these.end(), std::make_move_iterator(lines.begin()),
                 std::make_move_iterator(lines.end()));
    lines = std::move(these);
    if (lines.size() >= count) break;
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

}  // namespace jvr_crash::logs
