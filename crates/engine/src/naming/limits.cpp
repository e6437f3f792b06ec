/*
 * Measures paths against the length limits, in bytes or in UTF-16 units. The path limit follows a
 * process-wide flag that can be switched while other threads read it.
 */
#include "jvr_engine/naming/limits.hpp"

#include <climits>
#include <optional>

#include "naming/text.hpp"

namespace jvr_engine::naming {

static_assert(kNameLimit == NAME_MAX);
// PATH_MAX counts the terminating NUL, kLongPathLimit does not.
static_assert(kLongPathLimit + 1 == PATH_MAX);

std::atomic<bool> LONG_PATHS{false};

void set_long_paths(bool enabled) {
  // Relaxed order is enough, since the flag announces no other data.
  LONG_PATHS.store(enabled, std::memory_order_relaxed);
}

std::size_t path_limit() {
  return LONG_PATHS.load(std::memory_order_relaxed) ? kLongPathLimit : kShortPathLimit;
}

namespace {

// The last named component: "a/b/" and "a/b/." name b; ".", ".." and "/" name nothing.
std::optional<std::filesystem::path> last_name(const std::filesystem::path& path) {
  std::optional<std::filesystem::path> last;
  for (const auto& part : path) {
    if (part.empty() || part == ".") continue;
    last = part;
  }
  if (!last || *last == ".." || *last == path.root_directory() || *last == path.root_name()) {
    return std::nullopt;
  }
  return last;
}

}  // namespace

std::size_t Limits::of(bool bytes, const std::filesystem::path& path) {
  if (bytes) return path.native().size();
  return utf16_length(decode(path.native()));
}

bool Limits::fit(const std::filesystem::path& path, std::size_t reserve) const {
  const auto last = last_name(path);
  const std::size_t name_length = last ? of(bytes, *last) : 0;
  // A suffix lengthens both the name and the path, so the reserve counts against each limit. A
  // path that names nothing still has to leave room for it.
  return name_length + reserve <= name && of(bytes, path) + reserve <= this->path;
}

}  // namespace jvr_engine::naming
