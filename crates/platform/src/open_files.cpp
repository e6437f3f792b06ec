#include "jvr_platform/open_files.hpp"

#include <sys/resource.h>

#include <limits>

namespace jvr_platform {
namespace {

// An unlimited hard limit still stops at the kernel's nr_open; the system refuses more.
constexpr rlim_t kMostAsked = 1U << 20U;

std::size_t as_size(rlim_t limit) {
  if (limit == RLIM_INFINITY || limit > std::numeric_limits<std::size_t>::max()) return kMostAsked;
  return static_cast<std::size_t>(limit);
}

}  // namespace

std::size_t raise_open_file_limit() {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 0;
  const rlim_t wanted = files.rlim_max == RLIM_INFINITY ? kMostAsked : files.rlim_max;
  if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= wanted) return as_size(files.rlim_cur);
  rlimit raised = files;
  raised.rlim_cur = wanted;
  if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return as_size(wanted);
  return as_size(files.rlim_cur);
}

std::size_t open_file_limit() {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 0;
  return as_size(files.rlim_cur);
}

}  // namespace jvr_platform
