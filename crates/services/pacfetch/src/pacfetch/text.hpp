#pragma once

#include <string>
#include <string_view>

namespace skerrydownloadmanager::pacfetch {

// The charset parameter of a Content-Type value; empty when there is none.
std::string charset_of(std::string_view content_type);

// Bytes in the named character set as UTF-8 text, unreadable sequences replaced by U+FFFD; an
// empty or unknown name reads them as UTF-8.
std::string decode_text(std::string_view bytes, std::string_view charset);

}  // namespace skerrydownloadmanager::pacfetch
