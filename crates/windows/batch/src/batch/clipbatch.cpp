/*
 * Decides whether copied text becomes a counting pattern or a list of links. read() lets the
 * importer find the links first, and when there is exactly one, it looks for an asterisk and then
 * asks numbered() for a number in the file name. numbered() finds the last run of digits in the
 * path's final segment and replaces it with an asterisk.
 */
#include "skerrydownloadmanager/batch/clipbatch.hpp"

#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/url/url.hpp"

namespace skerrydownloadmanager::clipbatch {
namespace {

bool digit(char c) {
  return c >= '0' && c <= '9';
}
bool hex_digit(char c) {
  return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Six digits at most: a longer run is an id, not a counter.
constexpr std::size_t kLongestRun = 6;

}  // namespace

std::optional<Pattern> numbered(std::string_view address) {
  const auto url = jvr_engine::url::Url::parse(address);
  if (!url || !jvr_engine::download::supported(*url)) return std::nullopt;
  const std::string& written = url->str();
  const std::string& path = url->path();
  // The path as it stands in the written form, so the run's place can be found in it.
  const std::size_t path_at = written.find(path, url->scheme().size());
  if (path.empty() || path_at == std::string::npos) return std::nullopt;
  const std::size_t slash = path.rfind('/');
  const std::size_t segment_at = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view segment = std::string_view(path).substr(segment_at);

  // img07.jpg counts in img07, archive.001 in the whole name.
  std::size_t name_end = segment.size();
  if (const std::size_t dot = segment.rfind('.'); dot != std::string_view::npos && dot != 0) {
    const std::string_view after = segment.substr(dot + 1);
    bool all_digits = true;
    for (const char c : after)
      all_digits = all_digits && digit(c);
    if (!all_digits) name_end = dot;
  }

  std::size_t run_at = std::string_view::npos;
  std::size_t run_len = 0;
  for (std::size_t i = 0; i < name_end;) {
    if (segment[i] == '%') {
      // A percent escape is skipped as a unit because its digits are not part of a number: in
      // my%2007.jpg the run is 07, not 2007.
      const bool escape =
          i + 2 < segment.size() && hex_digit(segment[i + 1]) && hex_digit(segment[i + 2]);
      i += escape ? 3 : 1;
      continue;
    }
    if (digit(segment[i])) {
      const std::size_t start = i;
      while (i < name_end && digit(segment[i]))
        ++i;
      // A later run replaces an earlier one, so s02e05.mkv counts in 05. If that last run is too
      // long there is no pattern, even when a shorter run came before it.
      run_at = start;
      run_len = i - start;
      continue;
    }
    ++i;
  }
  if (run_at == std::string_view::npos || run_len > kLongestRun) return std::nullopt;

  const std::string_view run = segment.substr(run_at, run_len);
  std::uint64_t n = 0;
  for (const char c : run)
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  const std::size_t at = path_at + segment_at + run_at;
  Pattern p;
  p.text = written.substr(0, at) + "*" + written.substr(at + run_len);
  p.from = n;
  p.to = n;
  // A leading zero shows a fixed width: 07 gives size 2, so 8 is written 08, while 7 gives size 1.
  p.size = run.front() == '0' ? run_len : 1;
  return p;
}

Read read(std::string_view text) {
  std::vector<transfer::Imported> links = transfer::import(text);
  if (links.empty()) return Nothing{};
  if (links.size() == 1) {
    const std::string& only = links.front().url;
    // An asterisk already in the address is kept as the place to count, with the range 0 to 10.
    if (only.find('*') != std::string::npos) return Pattern{only, 0, 10, 1};
    if (auto p = numbered(only)) return *p;
  }
  return links;
}

}  // namespace skerrydownloadmanager::clipbatch
