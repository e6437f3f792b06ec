#pragma once
// A redirect the client cannot follow because of the kind of address it leads to.

#include <cstdint>
#include <optional>
#include <string>

#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::download {

// The user sentence, with the scheme, when a redirect answer leads to an address of a kind that
// is not downloaded ("file:", "gopher:"); none for any other answer.
std::optional<std::string> redirect_elsewhere(std::uint16_t status, const http::Headers& headers);

}  // namespace jvr_engine::download
