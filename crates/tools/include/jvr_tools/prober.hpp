#pragma once
// Whether a video server serves a stream, asked before a job moves a format onto it.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jvr_tools::servers {

// The address the probing client is built for, and the host suffix of the video servers.
std::string video_base();
std::string video_suffix();

class Prober {
 public:
  // Routed as the helper programs are; a client that cannot be built answers no.
  Prober();
  ~Prober();
  Prober(const Prober&) = delete;
  Prober& operator=(const Prober&) = delete;

  // Whether the server answers 2xx to the address asked for its first 1,024 bytes
  // ("range=0-1023" added to its query). Blocks the calling thread.
  bool serves(std::string_view address,
              const std::vector<std::pair<std::string, std::string>>& headers);

 private:
  struct Inner;
  std::unique_ptr<Inner> inner_;
};

}  // namespace jvr_tools::servers
