#pragma once
// The number format of one region: the locale's digits, grouping and signs with the
// region's own separators, and its percent pattern.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kiln_i18n/region.hpp"

namespace kiln_i18n::format {

// One written value, split into its sign and the rest.
struct Written {
  std::string sign;
  std::string body;
  // The first integer part, group separator and decimal separator written, each kept only
  // while no override replaces it.
  std::optional<std::string> integer;
  std::optional<std::string> group;
  std::optional<std::string> decimal;
};

// The fixed-point text of `x` correctly rounded to `decimals` fraction digits ("-0.50"),
// or none for infinities and NaN.
std::optional<std::string> to_decimal(double x, std::uint16_t decimals);

class Format {
 public:
  explicit Format(const region::Region& region);
  ~Format();
  Format(const Format&) = delete;
  Format& operator=(const Format&) = delete;

  std::string integer(std::uint64_t n) const;
  // Fixed point with exactly `decimals` fraction digits; -∞, ∞ or "NaN" when not finite.
  std::string number(double x, std::uint16_t decimals) const;
  // A signed decimal text ("-1234.5"); the fraction digits written are those given.
  std::string write(std::string_view value) const;
  Written parts_with(std::string_view value) const;

  const std::optional<std::string>& group() const { return group_; }
  const std::optional<std::string>& decimal() const { return decimal_; }
  const std::string& percent_prefix() const { return percent_prefix_; }
  const std::string& percent_suffix() const { return percent_suffix_; }
  // Whether the locale writes the digits 0 to 9.
  bool ascii_digits() const { return ascii_digits_; }

 private:
  struct Writer;
  Written parts(std::string_view value, bool overrides) const;

  std::optional<std::string> group_;
  std::optional<std::string> decimal_;
  std::unique_ptr<Writer> writer_;
  std::string percent_prefix_;
  std::string percent_suffix_ = "%";
  bool ascii_digits_ = false;
};

}  // namespace kiln_i18n::format
