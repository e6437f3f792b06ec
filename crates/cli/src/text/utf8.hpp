#pragma once

#include <string>
#include <string_view>

namespace jvr_cli {

bool valid_utf8(std::string_view text);

// Without Unicode white space at either end.
std::string_view trim_unicode(std::string_view text);

// ASCII letters to lower case; other bytes unchanged.
std::string lower_ascii(std::string_view text);

}  // namespace jvr_cli
