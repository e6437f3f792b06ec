#pragma once

#include <string>
#include <string_view>

namespace skerrydownloadmanager::i18n {

// `os_text` for a given base direction.
std::string os_text_for(std::string_view text, bool base_rtl);

}  // namespace skerrydownloadmanager::i18n
