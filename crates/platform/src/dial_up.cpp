#include "jvr_platform/dial_up.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <sstream>
#include <system_error>

#include "kiln_os/regular_file.hpp"

extern char** environ;

namespace jvr_platform {
namespace {

namespace fs = std::filesystem;

// ARPHRD_PPP, the link type a PPP interface reports in its `type` file.
constexpr int kPppType = 512;

class SystemDialUp final : public DialUp {
 public:
  std::vector<std::string> connections() const override { return ppp_links_in("/sys/class/net"); }

  void hang_up() override {
    // With no link up there is nothing to hang up, and no program to look for.
    if (connections().empty()) return;
    const char* argv[] = {"poff", "-a", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "poff", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0) {
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

}  // namespace

std::vector<std::string> ppp_links_in(const fs::path& net_class) {
  std::vector<std::string> links;
  std::error_code ec;
  for (fs::directory_iterator it(net_class, ec), end; !ec && it != end; it.increment(ec)) {
    // A number in a line: what else stands there is not waited on or read on.
    std::istringstream type_file(
        kiln_os::read_regular(it->path() / "type", kiln_os::bound::kMarker).value_or(""));
    int type = 0;
    if (type_file >> type && type == kPppType) links.push_back(it->path().filename().string());
  }
  std::ranges::sort(links);
  return links;
}

std::unique_ptr<DialUp> system_dial_up() {
  return std::make_unique<SystemDialUp>();
}

}  // namespace jvr_platform
