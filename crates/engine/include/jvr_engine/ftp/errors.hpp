#pragma once

#include <cstdint>
#include <string_view>

#include "jvr_engine/failure/error.hpp"

namespace jvr_engine::ftp {

// NoCertificates when the text says the system has no trusted roots, else Net with the text
// less its trailing operating-system error code.
failure::Error net(failure::NetKind kind, std::string_view text);

// FtpReply with the code and the first line of the reply's text, its code prefix removed.
failure::Error reply(std::uint32_t code, std::string_view text);

}  // namespace jvr_engine::ftp
