// A fetched PAC script run as the script runner runs it (`jvr_pacrunner::evaluate`): the
// prelude, the script and its FindProxyForURL for a download from this machine, in a heap of
// the runner's own limit (`wire::kHeapLimit`). The runner's process is killed by the engine
// once the script has run for `wire::kScriptTime`; here the script engine (the same Duktape
// source as the system's library, built with its execution timeout check) stops the script
// then instead. The host is "localhost", so that the runner's look-ups of it stay on this
// machine; a campaign runs without a network (`unshare -rn`) for the names a script makes up.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <duktape.h>

#include "jvr_engine/pac/wire.hpp"
#include "jvr_fuzz/input.hpp"
#include "jvr_pacrunner/evaluate.hpp"

namespace {

namespace wire = jvr_engine::pac::wire;

using Clock = std::chrono::steady_clock;

// When the running script's time is up; the script engine's check has no room for more state.
Clock::time_point script_deadline;

// The runner tells the engine of its look-ups on its standard output, which here has no reader.
void quiet_output() {
  static const bool quiet = [] {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::close(null);
    }
    return true;
  }();
  (void)quiet;
}

}  // namespace

// The script engine's execution timeout check (DUK_USE_EXEC_TIMEOUT_CHECK).
extern "C" duk_bool_t jvr_fuzz_script_over_time(void*) {
  return Clock::now() >= script_deadline ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > wire::kMaxPayload) return 0;
  quiet_output();
  wire::Request request;
  request.script = std::string(jvr_fuzz::text_of(data, size));
  request.address = "http://localhost/downloads/setup.tar.gz";
  request.host = "localhost";
  request.my_ip = "192.168.1.20";
  script_deadline = Clock::now() + wire::kScriptTime;
  (void)jvr_pacrunner::evaluate(request, wire::kHeapLimit);
  return 0;
}
