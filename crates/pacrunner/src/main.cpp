// skerrydownloadmanager-pac: runs one proxy auto-config script for the engine. A script can
// loop or allocate without end, and the script engine has no way to stop it from inside, so
// each run gets a process of its own that the engine kills at its deadline.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <new>
#include <string>

#include "jvr_engine/pac/wire.hpp"
#include "jvr_pacrunner/evaluate.hpp"
#include "output.hpp"

namespace {

namespace wire = jvr_engine::pac::wire;

// Room beside the script's heap for the program itself (some 6 MiB of code and libraries), for
// malloc's own overhead (a full heap of small objects takes about 1.6 times its size) and for
// the request as read.
constexpr rlim_t kAddressSpace = wire::kHeapLimit + (96u << 20);

void set_limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  ::setrlimit(resource, &limit);
}

void limit_process() {
  set_limit(RLIMIT_AS, kAddressSpace);
  // The engine kills the run by the clock long before; this only bounds a runner whose engine
  // is gone. A run may legitimately last up to the look-up cap.
  set_limit(RLIMIT_CPU, static_cast<rlim_t>(wire::kLookupCap.count() + 1));
  set_limit(RLIMIT_CORE, 0);
}

bool read_request(std::string& bytes) {
  // A script that large could not be compiled within the heap anyway.
  constexpr std::size_t kMax = wire::kMaxPayload + (1u << 20);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (bytes.size() + static_cast<std::size_t>(n) > kMax) return false;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

int main() {
  limit_process();
  try {
    std::string bytes;
    if (!read_request(bytes)) {
      jvr_pacrunner::send(wire::Tag::Error, "the script is larger than 32 MiB and cannot be run");
      return 1;
    }
    const auto request = wire::decode_request(bytes);
    if (!request) {
      jvr_pacrunner::send(wire::Tag::Error, "the script runner got a malformed request");
      return 1;
    }
    bytes = std::string();
    const auto result = jvr_pacrunner::evaluate(*request, wire::kHeapLimit);
    if (result) {
      jvr_pacrunner::send(wire::Tag::Answer, *result);
    } else {
      jvr_pacrunner::send(wire::Tag::Error, result.error());
    }
  } catch (const std::bad_alloc&) {
    jvr_pacrunner::send(wire::Tag::Error, "the script runner ran out of memory");
    return 1;
  }
  return 0;
}
