#pragma once

#include <string_view>

namespace jvr_engine::net {

// Whether a host text names this computer: localhost in any letter case, a 127.x.x.x address or
// ::1 (brackets allowed).
bool is_this_computer(std::string_view host);

}  // namespace jvr_engine::net
