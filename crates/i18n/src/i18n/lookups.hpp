#pragma once
// The look-ups and number writers over a given store and format, which the process-wide
// functions call with the program's own.

#include <cstdint>
#include <string>
#include <string_view>

#include "kiln_i18n/format.hpp"
#include "kiln_i18n/i18n.hpp"

namespace skerrydownloadmanager::i18n {

std::string tn_in(const kiln_i18n::I18n& store, kiln_i18n::Lang lang, std::uint64_t count,
                  std::string_view one, std::string_view other);

std::string percent_with(const kiln_i18n::format::Format& format, double fraction,
                         std::uint16_t decimals);

}  // namespace skerrydownloadmanager::i18n
