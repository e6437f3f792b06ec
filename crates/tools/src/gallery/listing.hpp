#pragma once
// gallery-dl's output read line by line, and its listing of the files it would save.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::gallery {

inline constexpr std::size_t kLongestLine = 65'536;

// Every line of the descriptor, cut at kLongestLine bytes, as text.
template <class F>
void each_line(int fd, F&& line) {
  std::string partial;
  char buffer[8192];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const auto feed = chunk.find('\n');
      const auto part = chunk.substr(0, feed);
      if (partial.size() < kLongestLine)
        partial.append(part.substr(0, kLongestLine - partial.size()));
      if (feed == std::string_view::npos) break;
      line(kiln_text::lossy_utf8(std::exchange(partial, {})));
      chunk.remove_prefix(feed + 1);
    }
  }
  if (!partial.empty()) line(kiln_text::lossy_utf8(partial));
}

// The files the listing on the descriptor names inside the folder ("JVRG <address>\t<path>"
// lines), leaving out those a symbolic link between the folder and the file would take elsewhere;
// at most one past `pieces::kMostPieces`.
std::vector<std::pair<jvr_engine::url::Url, std::filesystem::path>> listed_in(
    int fd, const std::filesystem::path& folder);

}  // namespace jvr_tools::gallery
