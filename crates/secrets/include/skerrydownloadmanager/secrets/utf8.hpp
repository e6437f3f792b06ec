#pragma once

#include <string_view>

namespace skerrydownloadmanager::secrets {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF): a secret that opens to anything else counts as unreadable.
bool valid_utf8(std::string_view bytes);

}  // namespace skerrydownloadmanager::secrets
