#pragma once
// Country names for two-letter codes, in the interface language.

#include <optional>
#include <string_view>

namespace skerrydownloadmanager::countries {

// The translated name of an upper-case ISO 3166-1 alpha-2 code (or "XK"); none otherwise.
std::optional<std::string_view> name(std::string_view code);

// The English name, the source text the catalogs translate.
std::optional<std::string_view> english_name(std::string_view code);

}  // namespace skerrydownloadmanager::countries
