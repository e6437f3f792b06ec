/*
 * Turns a minidump held in memory into a map from stream type to size and offset, and on that base
 * reads single numbers, strings, raw stream text and the thread list. view() has to run first:
 * rva(), text() and threads() look streams up in the map it fills.
 */
#pragma once
// Reads back what the tests check of a written minidump.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jvr_crash/modules/mend.hpp"

namespace jvr_crash::dump_test {

struct View {
  std::vector<std::uint8_t> bytes;
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> streams;  // size, rva

  // A read past the end gives 0 rather than failing, so to a test a field the dump is too short
  // for looks like one that holds 0.
  std::uint32_t u32(std::size_t at) const { return modules::u32_at(bytes, at).value_or(0); }
  std::uint64_t u64(std::size_t at) const { return modules::u64_at(bytes, at).value_or(0); }
  std::optional<std::uint32_t> rva(std::uint32_t stream) const {
    const auto it = streams.find(stream);
    if (it == streams.end()) return std::nullopt;
    return it->second.second;
  }
  // A MINIDUMP_STRING of ASCII text.
  std::string string(std::size_t at) const {
    std::string text;
    const std::uint32_t size = u32(at);
    for (std::uint32_t i = 0; i < size; i += 2)
      text.push_back(static_cast<char>(bytes.at(at + 4 + i)));
    return text;
  }
  std::string text(std::uint32_t stream) const {
    const auto it = streams.find(stream);
    if (it == streams.end()) return {};
    return std::string(bytes.begin() + it->second.second,
                       bytes.begin() + it->second.second + it->second.first);
  }
};

inline View view(std::vector<std::uint8_t> bytes) {
  View v{std::move(bytes), {}};
  const std::uint32_t count = v.u32(8);
  const std::uint32_t directory = v.u32(12);
  for (std::uint32_t i = 0; i < count; ++i) {
    // An entry is 12 bytes: type, size, rva. With the directory at 32, entry 1 starts at 44, its
    // size is at 48 and its rva at 52. A type listed twice keeps its last entry.
    const std::size_t at = directory + i * 12;
    v.streams[v.u32(at)] = {v.u32(at + 4), v.u32(at + 8)};
  }
  return v;
}

struct DumpedThread {
  std::uint32_t tid = 0;
  std::uint64_t stack_start = 0;
  std::uint32_t stack_size = 0;
  std::uint32_t context = 0;  // rva
};

inline std::vector<DumpedThread> threads(const View& v) {
  std::vector<DumpedThread> out;
  const std::uint32_t at = v.rva(3).value_or(0);
  for (std::uint32_t i = 0; i < v.u32(at); ++i) {
    const std::size_t t = at + 4 + i * 48;
    out.push_back({v.u32(t), v.u64(t + 24), v.u32(t + 32), v.u32(t + 44)});
  }
  return out;
}

inline constexpr std::size_t kRspAt = 152;
inline constexpr std::size_t kRipAt = 248;

}  // namespace jvr_crash::dump_test
