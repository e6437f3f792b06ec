// Arms the wake timer an hour ahead and prints the answer: "armed" or the error's text.
#include <chrono>
#include <cstdio>

#include "jvr_platform/wake.hpp"

int main() {
  jvr_platform::wake::WakeTimer timer({});
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto r = timer.wake_at(jvr_platform::wake::Target{
      std::chrono::duration_cast<std::chrono::seconds>(now).count() + 3600, "q"});
  std::printf("%s\n", r ? "armed" : r.error().text.c_str());
  return 0;
}
