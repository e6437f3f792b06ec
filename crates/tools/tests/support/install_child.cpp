// Installs yt-dlp into the tools folder given as its argument, for the tests that kill it or
// run two installs at once; with "--service" it prints the release service it would ask.

#include <cstdio>
#include <string_view>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/install.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::string_view(argv[1]) == "--service") {
    std::puts(jvr_tools::github_api().c_str());
    return 0;
  }
  jvr_engine::rt::Runtime runtime(2);
  const auto got = runtime.block_on(
      jvr_tools::install_latest(argv[1], jvr_tools::net(jvr_engine::download::Proxy::None{})));
  std::puts(got ? got->version.c_str() : got.error().text().c_str());
  return got ? 0 : 1;
}
