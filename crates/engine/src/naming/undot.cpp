#include "jvr_engine/naming/undot.hpp"

#include "jvr_engine/naming/sanitize.hpp"

namespace jvr_engine::naming {

std::string undotted(std::string name) {
  // Cleaned again after each cut: ". .profile" leaves " .profile", whose space goes first.
  for (;;) {
    const auto first = name.find_first_not_of('.');
    if (first == 0) return name;
    name = sanitize(first == std::string::npos ? std::string() : name.substr(first));
  }
}

}  // namespace jvr_engine::naming
