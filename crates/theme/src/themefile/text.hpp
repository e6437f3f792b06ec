#pragma once
// Small text helpers of the theme-file reader.

#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

namespace skerrydownloadmanager::themefile::detail {

using kiln_text::ascii_lower;
using kiln_text::valid_utf8;

}  // namespace skerrydownloadmanager::themefile::detail
