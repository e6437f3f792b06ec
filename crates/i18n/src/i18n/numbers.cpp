/*
 * Writes integers, decimals and percentages for display. integer, decimal and percent first test
 * whether the language in force is English, and if so give plain text without grouping. Otherwise
 * they hand the value to the format held by the process-wide store. percent_with takes its format
 * as an argument and has no English branch, so it applies the regional pattern for whatever format
 * it is given.
 */
#include "skerrydownloadmanager/i18n/numbers.hpp"

#include <cmath>
#include <vector>

#include "kiln_i18n/format.hpp"
#include "lookups.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::i18n {
namespace {

// The plain fixed-point text English shows ("inf", "-inf" and "NaN" when not finite).
std::string plain(double x, std::uint16_t decimals) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return *kiln_i18n::format::to_decimal(x, decimals);
}

}  // namespace

std::string integer(std::uint64_t n) {
  if (code() == "en") return std::to_string(n);
  return i18n().format()->integer(n);
}

std::string decimal(double x, std::uint16_t decimals) {
  if (code() == "en") return plain(x, decimals);
  return i18n().format()->number(x, decimals);
}

std::string percent_with(const kiln_i18n::format::Format& format, double fraction,
                         std::uint16_t decimals) {
  const double value = fraction * 100;
  const auto fixed = kiln_i18n::format::to_decimal(value, decimals);
  // An infinite or NaN value has no fixed-point digits, so the format's own text for it goes
  // between the affixes.
  if (!fixed) {
    return format.percent_prefix() + format.number(value, decimals) + format.percent_suffix();
  }
  // The sign is split off so that it stands before a leading percent sign: -0.25 in tr-TR gives
  // "-%25,0".
  const auto w = format.parts_with(*fixed);
  return w.sign + format.percent_prefix() + w.body + format.percent_suffix();
}

std::string percent(double fraction, std::uint16_t decimals) {
  if (code() == "en") return plain(fraction * 100, decimals) + "%";
  return percent_with(*i18n().format(), fraction, decimals);
}

}  // namespace skerrydownloadmanager::i18n
