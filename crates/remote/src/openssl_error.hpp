#pragma once

#include <string>
#include <string_view>

namespace jvr_remote::tls {

// The text of OpenSSL's oldest queued error, or the fallback when none is queued; the queue
// is emptied.
std::string openssl_error(std::string_view fallback);

}  // namespace jvr_remote::tls
