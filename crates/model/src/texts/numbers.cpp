// Sizes, rates and durations in the list's units.
#include <cmath>
#include <limits>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "speech.hpp"

namespace skerrydownloadmanager::model {
namespace texts {
namespace {

// Units step by 1024, not 1000, although they are labelled KB, MB and GB.
constexpr double kKb = 1024.0;
constexpr double kMb = 1048576.0;
constexpr double kGb = 1073741824.0;

// Plain digits whatever the C library's locale says.
std::string fixed(double value, int decimals) {
  return kiln_i18n::format::to_decimal(value, static_cast<std::uint16_t>(decimals)).value_or("NaN");
}

// A size in a unit: English "1.50 MB", else the unit template.
std::string in_unit(const Speech& s, double value, int decimals, std::string_view unit) {
  // English skips the translation store and the locale's number format.
  if (s.english) return fixed(value, decimals) + " " + std::string(unit);
  const std::string templ = "{n} " + std::string(unit);
  return unit_in(s, value, static_cast<std::uint16_t>(decimals), templ);
}

}  // namespace

// The store comes first because the number format is taken from it. Each call reads the settings
// again, so a change of language shows in the next text.
Speech Speech::current() {
  Speech s;
  s.store = &i18n::i18n();
  s.lang = i18n::lang();
  s.format = s.store->format();
  s.english = i18n::code() == "en";
  s.formats = regional::current();
  s.region_tag = kiln_i18n::region::Region::system().tag;
  return s;
}

// English digits carry no grouping marks; other languages leave that to their format.
std::string Speech::integer(std::uint64_t n) const {
  return english ? std::to_string(n) : format->integer(n);
}

// The template is looked up in the store under the "unit" context, so translators can move the
// unit or change it. The number is isolated left to right so that its sign and digits keep their
// order in right-to-left text.
std::string unit_in(const Speech& s, double value, std::uint16_t decimals, std::string_view templ) {
  const std::string n = kiln_i18n::wrap(kiln_i18n::kLri, s.format->number(value, decimals));
  return kiln_i18n::fill(s.store->tc(s.lang, "unit", templ), {{"n", n}});
}

// The largest unit that gives at least 1 is used: 1536 bytes are 1.50 KB, while 512 stay a plain
// count of bytes.
std::string size_in(const Speech& s, std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (b >= kGb) return in_unit(s, b / kGb, 2, "GB");
  if (b >= kMb) return in_unit(s, b / kMb, 2, "MB");
  if (b >= kKb) return in_unit(s, b / kKb, 2, "KB");
  if (s.english) return std::to_string(bytes) + " Bytes";
  constexpr std::string_view kOne = "{n} byte", kOther = "{n} bytes";
  // If the store has no plural form for this count, the English pair is used: 1 takes "{n} byte",
  // anything else "{n} bytes".
  const auto form = s.store->plural_form(s.lang, "{n} byte|{n} bytes", bytes)
                        .value_or(bytes == 1 ? kOne : kOther);
  const std::string n = kiln_i18n::wrap(kiln_i18n::kLri, s.format->integer(bytes));
  return kiln_i18n::fill(form, {{"n", n}});
}

// There is no step for bytes here, so 512 bytes read 0.500 KB.
std::string size3_in(const Speech& s, std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  if (b >= kGb) return in_unit(s, b / kGb, 3, "GB");
  if (b >= kMb) return in_unit(s, b / kMb, 3, "MB");
  return in_unit(s, b / kKb, 3, "KB");
}

std::string rate_in(const Speech& s, double bytes_per_second) {
  // NaN compares false and so counts as below the threshold.
  if (bytes_per_second >= kMb) return in_unit(s, bytes_per_second / kMb, 3, "MB/sec");
  return in_unit(s, bytes_per_second / kKb, 3, "KB/sec");
}

// Rounding comes before the split into units, so 59.6 seconds become 60 and read "1 min 0 sec",
// never "60 sec". NaN and negative times count as 0.
std::string time_in(const Speech& s, double seconds) {
  std::uint64_t total = 0;
  const double rounded = std::round(seconds);
  if (std::isnan(rounded) || rounded <= 0) {
    total = 0;
  } else if (rounded >= 18446744073709551615.0) {
    total = std::numeric_limits<std::uint64_t>::max();
  } else {
    total = static_cast<std::uint64_t>(rounded);
  }
  // For 3725 seconds this gives 1, 2 and 5; the hour form then drops the seconds and reads "1
  // hour(s) 2 min".
  const std::uint64_t h = total / 3600, m = total % 3600 / 60, sec = total % 60;
  if (total >= 3600) {
    return kiln_i18n::fill(s.t("{h} hour(s) {m} min"), {{"h", s.integer(h)}, {"m", s.integer(m)}});
  }
  if (total >= 60) {
    return kiln_i18n::fill(s.t("{m} min {s} sec"), {{"m", s.integer(m)}, {"s", s.integer(sec)}});
  }
  return kiln_i18n::fill(s.t("{s} sec"), {{"s", s.integer(sec)}});
}

}  // namespace texts

bool english() {
  return i18n::code() == "en";
}

std::string size(std::uint64_t bytes) {
  return texts::size_in(texts::Speech::current(), bytes);
}

// In English the gap between number and unit is doubled, "1.50  MB"; other languages keep their
// text as it is.
std::string size_list(std::uint64_t bytes) {
  std::string text = size(bytes);
  if (english()) {
    if (const auto space = text.find(' '); space != std::string::npos) text.insert(space, " ");
  }
  return text;
}

std::string size3(std::uint64_t bytes) {
  return texts::size3_in(texts::Speech::current(), bytes);
}

// Unlike size_list this doubles the first space in any language; text without a space comes back
// unchanged.
std::string dialog_size(std::string_view size_text) {
  std::string text(size_text);
  if (const auto space = text.find(' '); space != std::string::npos) text.insert(space, " ");
  return text;
}

std::string dialog_size(std::uint64_t bytes) {
  return dialog_size(std::string_view(size(bytes)));
}

std::string rate(double bytes_per_second) {
  return texts::rate_in(texts::Speech::current(), bytes_per_second);
}

std::string time(double seconds) {
  return texts::time_in(texts::Speech::current(), seconds);
}

std::string unit(double value, std::uint16_t decimals, std::string_view templ) {
  return texts::unit_in(texts::Speech::current(), value, decimals, templ);
}

}  // namespace skerrydownloadmanager::model
