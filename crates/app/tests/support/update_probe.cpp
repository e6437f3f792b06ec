// Runs one update job as the Updates window would start it and prints its outcome:
// update-probe <address> <feed host> <file name> <sha256> <install kind>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/update.hpp"
#include "skerrydownloadmanager/update/update.hpp"

int main(int argc, char** argv) {
  namespace update = skerrydownloadmanager::update;
  // Five arguments plus the program name make 6. Exit code 2 means bad arguments and 1 means no
  // outcome in time. A failed update still exits with 0, so a caller has to read the printed line.
  if (argc != 6) {
    std::fputs("usage: update-probe <address> <host> <name> <sha256> <kind>\n", stderr);
    return 2;
  }
  // An unknown kind also exits with 2, but prints nothing.
  const auto kind = jvr_tools::update::kind_named(argv[5]);
  if (!kind) return 2;
  // Declared before the job, so the job is destroyed first, while its runtime still exists.
  jvr_engine::rt::Runtime runtime(2);
  update::JobRequest request{jvr_tools::net(jvr_engine::download::Proxy::None{}),
                             argv[1],
                             argv[2],
                             argv[3],
                             argv[4],
                             *kind};
  auto job = update::Job::start(std::move(request), runtime, tk::RepaintHandle{});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto outcome = job->take_outcome()) {
      // Three layers: the optional says the job ended, the expected whether it failed, and the
      // bool inside is the result printed.
      if (*outcome) {
        std::printf("done %s\n", **outcome ? "true" : "false");
      } else {
        std::printf("failed: %s\n", outcome->error().c_str());
      }
      std::fflush(stdout);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::puts("no outcome");
  return 1;
}
