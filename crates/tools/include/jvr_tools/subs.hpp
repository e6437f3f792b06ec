#pragma once
// The subtitle choice of video downloads, which the settings and every video item carry.

#include <string>
#include <vector>

namespace jvr_tools::video {

struct Subs {
  std::vector<std::string> langs;
  bool automatic = false;
  bool embed = false;
  bool operator==(const Subs&) const = default;
};

}  // namespace jvr_tools::video
