#pragma once

#include <string>
#include <string_view>

namespace jvr_cli {

// Without Unicode white space at either end.
std::string_view trim_unicode(std::string_view text);

}  // namespace jvr_cli
