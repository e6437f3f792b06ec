#pragma once
// The texts of the remote-control page in the language its browser asks for.

#include <string_view>

#include "jvr_remote/remote.hpp"
#include "kiln_i18n/i18n.hpp"

namespace skerrydownloadmanager::remote {

// The first tag of the comma-separated list (quality weights dropped) that a catalog has
// decides; else `current`. Keys are the English texts, "unit:" before the unit texts.
jvr_remote::PageTexts page_texts(const kiln_i18n::I18n& i18n, kiln_i18n::Lang current,
                                 std::string_view lang);

}  // namespace skerrydownloadmanager::remote
