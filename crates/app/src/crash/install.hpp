#pragma once
// How this copy of the program was installed, as the crash session tells it. This build knows
// one kind, a build from source; packaged kinds come with the self-update.

#include <string_view>

namespace jvr_tools::update {

struct Install {
  enum class Kind { Source };
  Kind kind = Kind::Source;

  static Install detect() { return {}; }
  std::string_view label() const { return "Built from source"; }
};

}  // namespace jvr_tools::update
