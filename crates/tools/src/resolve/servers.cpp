#include "jvr_tools/servers.hpp"

namespace jvr_tools::servers {

bool format_unavailable(std::string_view text) {
  return text.find("Requested format is not available") != std::string_view::npos;
}

}  // namespace jvr_tools::servers
