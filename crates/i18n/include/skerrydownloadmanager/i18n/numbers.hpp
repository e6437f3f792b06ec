#pragma once
// Numbers as every window writes them: plain in English, else in the shared regional format.

#include <cstdint>
#include <string>

namespace skerrydownloadmanager::i18n {

std::string integer(std::uint64_t n);
std::string decimal(double x, std::uint16_t decimals);
// `fraction` × 100 with `decimals` fraction digits and the language's percent pattern.
std::string percent(double fraction, std::uint16_t decimals);

}  // namespace skerrydownloadmanager::i18n
