/*
 * Writes decimal numbers the way a region does, through ICU, with the user's own separators in
 * place of the locale's. The constructor formats a probe number to learn the locale's digits and
 * separators, then settles which overrides to keep. parts formats a decimal string, marks each
 * UTF-16 unit by the field it belongs to and collects the sign apart from the body; write, integer
 * and number build on it. Finite numbers travel as strings, whose digits decide how many decimals
 * are shown.
 */
#include "kiln_i18n/format.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include <unicode/formattedvalue.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "percent_table.hpp"
#include "utf8.hpp"

namespace kiln_i18n::format {

namespace num = icu::number;

// fixed[d] shows exactly d decimals, for d from 0 to 3; parts makes a formatter from base for
// longer fractions.
struct Format::Writer {
  // Formatters for the common fraction lengths, made once; others are made per call.
  std::array<std::optional<num::LocalizedNumberFormatter>, 4> fixed;
  num::LocalizedNumberFormatter base;

  explicit Writer(num::LocalizedNumberFormatter f) : base(std::move(f)) {
    for (std::size_t d = 0; d < fixed.size(); ++d) {
      fixed[d] = base.precision(num::Precision::fixedFraction(static_cast<int32_t>(d)));
    }
  }
};

namespace {

std::string utf8_of(const icu::UnicodeString& s, int32_t start, int32_t limit) {
  std::string out;
  s.tempSubStringBetween(start, limit).toUTF8String(out);
  return out;
}

std::size_t fraction_digits(std::string_view value) {
  const auto dot = value.find('.');
  return dot == std::string_view::npos ? 0 : value.size() - dot - 1;
}

enum class Mode : std::uint8_t { Body, Sign, Group, Decimal };

// A separator goes out as its override when one is active, else as the locale wrote it
// (captured the first time).
void separator(const std::string* override_text, std::optional<std::string>& captured,
               const std::string& part, std::string& body) {
  if (override_text != nullptr) {
    body += *override_text;
    return;
  }
  if (!captured) captured = part;
  body += part;
}

}  // namespace

std::optional<std::string> to_decimal(double x, std::uint16_t decimals) {
  if (!std::isfinite(x)) return std::nullopt;
  // glibc prints the exact binary value correctly rounded to the digits asked for.
  std::vector<char> buf(static_cast<std::size_t>(decimals) + 330);
  // The largest double has 309 digits before the point; with sign, point and terminator that makes
  // 312, so 330 beyond the decimals is enough.
  const int n = std::snprintf(buf.data(), buf.size(), "%.*f", static_cast<int>(decimals), x);
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

Format::Format(const region::Region& region) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(
      icu::StringPiece(region.tag.data(), static_cast<int32_t>(region.tag.size())), status);
  // An unusable tag falls back to the root locale instead of failing.
  if (U_FAILURE(status) || locale.isBogus()) locale = icu::Locale::getRoot();
  writer_ = std::make_unique<Writer>(num::NumberFormatter::withLocale(locale));

  // Seven integer digits and a fraction make the locale show its group and decimal separators.
  // Overrides are off because they aren't settled yet.
  const Written probe = parts("-1234567.5", false);
  ascii_digits_ = probe.integer && !probe.integer->empty() && (*probe.integer)[0] >= '0' &&
                  (*probe.integer)[0] <= '9';
  // With other digits than ASCII, the user's separators are ignored and the locale's stay.
  if (ascii_digits_) {
    const std::string locale_decimal = probe.decimal.value_or(".");
    const std::string locale_group = probe.group.value_or("");
    // Stored only when it differs from the locale's, so an empty optional means nothing to
    // replace.
    if (region.decimal && *region.decimal != locale_decimal) decimal_ = region.decimal;
    using Kind = region::Group::Kind;
    if (region.group.kind != Kind::Locale) {
      const std::string wanted = region.group.kind == Kind::None ? "" : region.group.given;
      if (wanted != locale_group) group_ = wanted;
    }
    const std::string group_now = group_.value_or(locale_group);
    const std::string decimal_now = decimal_.value_or(locale_decimal);
    // Equal separators would make a number ambiguous. If the user changed only the decimal one,
    // the group takes the locale's decimal: "1.234,5" with decimal "." becomes "1,234.5". If the
    // group was asked for too, it is left out.
    if (!group_now.empty() && group_now == decimal_now) {
      if (region.group.kind == Kind::Locale && locale_decimal != decimal_now) {
        group_ = locale_decimal;
      } else {
        group_ = "";
      }
    }
  }
  const auto pattern = percent_pattern(region.tag, ascii_digits_);
  percent_prefix_ = pattern.prefix;
  percent_suffix_ = pattern.suffix;
}

Format::~Format() = default;

Written Format::parts(std::string_view value, bool overrides) const {
  Written w;
  UErrorCode status = U_ZERO_ERROR;
  const std::size_t digits = fraction_digits(value);
  const icu::StringPiece piece(value.data(), static_cast<int32_t>(value.size()));
  // Precision follows the value's own fraction, so "1.50" keeps its zero and no digit is rounded
  // away.
  const auto formatted =
      digits < writer_->fixed.size()
          ? writer_->fixed[digits]->formatDecimal(piece, status)
          : writer_->base.precision(num::Precision::fixedFraction(static_cast<int32_t>(digits)))
                .formatDecimal(piece, status);
  const icu::UnicodeString text = formatted.toString(status);
  // On failure the value goes out as given, with any minus in the body and sign empty.
  if (U_FAILURE(status)) {
    w.body = std::string(value);
    return w;
  }
  const auto length = static_cast<std::size_t>(text.length());
  std::vector<Mode> modes(length, Mode::Body);
  // Marks where a field begins, so two neighbouring fields of the same kind stay separate runs.
  std::vector<bool> starts(length + 1, false);
  icu::ConstrainedFieldPosition pos;
  pos.constrainCategory(UFIELD_CATEGORY_NUMBER);
  while (formatted.nextPosition(pos, status) && U_SUCCESS(status)) {
    Mode mode = Mode::Body;
    switch (pos.getField()) {
      case UNUM_SIGN_FIELD:
        mode = Mode::Sign;
        break;
      case UNUM_GROUPING_SEPARATOR_FIELD:
        mode = Mode::Group;
        break;
      case UNUM_DECIMAL_SEPARATOR_FIELD:
        mode = Mode::Decimal;
        break;
      case UNUM_INTEGER_FIELD:
        // The integer field spans the group separators, so it is noted but doesn't mark modes,
        // which could overwrite theirs.
        if (!w.integer) w.integer = utf8_of(text, pos.getStart(), pos.getLimit());
        continue;
      default:
        continue;
    }
    for (int32_t i = pos.getStart(); i < pos.getLimit(); ++i) {
      modes[static_cast<std::size_t>(i)] = mode;
    }
    starts[static_cast<std::size_t>(pos.getStart())] = true;
  }
  // ICU marks only the minus itself as the sign; the direction marks that belong to the
  // locale's minus sign ("\u061C-" in Arabic) sit beside it as plain text.
  const auto mark = [&](std::size_t i) {
    const char16_t c = text.charAt(static_cast<int32_t>(i));
    return modes[i] == Mode::Body && (c == 0x200E || c == 0x200F || c == 0x061C);
  };
  // Spread the sign outwards over adjoining marks on both sides; the walk stops at the first unit
  // that isn't one.
  for (std::size_t i = 0; i < length; ++i) {
    if (modes[i] != Mode::Sign) continue;
    for (std::size_t j = i; j > 0 && mark(j - 1); --j)
      modes[j - 1] = Mode::Sign;
    for (std::size_t j = i + 1; j < length && mark(j); ++j)
      modes[j] = Mode::Sign;
  }
  const auto* group = overrides && group_ ? &*group_ : nullptr;
  const auto* decimal = overrides && decimal_ ? &*decimal_ : nullptr;
  int32_t i = 0;
  // Emit one run of equal mode at a time, so a separator is replaced as a whole.
  while (i < text.length()) {
    const Mode mode = modes[static_cast<std::size_t>(i)];
    int32_t end = i + 1;
    while (end < text.length() && modes[static_cast<std::size_t>(end)] == mode &&
           !starts[static_cast<std::size_t>(end)]) {
      ++end;
    }
    const std::string part = utf8_of(text, i, end);
    switch (mode) {
      case Mode::Body:
        w.body += part;
        break;
      case Mode::Sign:
        w.sign += part;
        break;
      case Mode::Group:
        separator(group, w.group, part, w.body);
        break;
      case Mode::Decimal:
        separator(decimal, w.decimal, part, w.body);
        break;
    }
    i = end;
  }
  return w;
}

Written Format::parts_with(std::string_view value) const {
  return parts(value, true);
}

std::string Format::write(std::string_view value) const {
  Written w = parts_with(value);
  return w.sign + w.body;
}

std::string Format::integer(std::uint64_t n) const {
  return write(std::to_string(n));
}

std::string Format::number(double x, std::uint16_t decimals) const {
  // to_decimal gives nothing for NaN and the infinities, which are written here without the
  // locale.
  if (const auto d = to_decimal(x, decimals)) return write(*d);
  if (std::isnan(x)) return "NaN";
  return x < 0 ? "-\u221E" : "\u221E";
}

}  // namespace kiln_i18n::format
