#pragma once
// The table of interface languages: English first, then every catalog language.

#include <optional>
#include <span>
#include <string_view>

namespace skerrydownloadmanager::i18n {

struct Info {
  std::string_view code;
  std::string_view english;
  std::string_view native;
  // The flag-icons identifier of the region whose flag the language shows ("gb", "es-ct").
  std::string_view flag;
};

std::span<const Info> languages_table();

// The row of a code, compared ASCII case-insensitively.
std::optional<Info> info(std::string_view code);

}  // namespace skerrydownloadmanager::i18n
