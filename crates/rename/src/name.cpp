/*
 * Judges a typed name by a fixed series of checks and, separately, cuts a file name into stem and
 * extension. The length count and the character check both walk the text through one decoder, so
 * they agree on where each character starts. The first check that fails decides the problem, which
 * can then be turned into a translated sentence. Splitting validates nothing and loses nothing:
 * stem and extension joined give the name back.
 */
#include "skerry_rename/name.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_extract/volumes.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::deferred_rename {
namespace {

// The characters Windows refuses in a name, then the control and format characters (Cc, Cf),
// which hide or reorder what the user sees.
constexpr std::string_view kForbiddenAscii = "<>:\"/\\|?*";

// Both ends of a range are included. The ranges are searched one by one, so their order does not
// matter.
constexpr std::array<std::pair<char32_t, char32_t>, 23> kControlAndFormat{{
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

constexpr std::size_t kMaxUtf16Units = 200;

bool forbidden(char32_t c) {
  // The range test guards the cast: without it U+013A would be cut to 0x3A, a colon, and be
  // refused.
  if (c < 0x80 && kForbiddenAscii.find(static_cast<char>(c)) != std::string_view::npos) {
    return true;
  }
  return std::ranges::any_of(
      kControlAndFormat, [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// Decodes one code point at i and moves i past it; invalid UTF-8 reads as U+FFFD.
char32_t next_char(std::string_view text, std::size_t& i) {
  UChar32 c = 0;
  auto at = static_cast<int32_t>(i);
  // Advances at least one byte even on invalid input, so the callers' loops end; i must be below
  // the size on entry.
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
  i = static_cast<std::size_t>(at);
  return c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c);
}

// Characters above U+FFFF take a surrogate pair: 100 emoji of one code point each make 200 units
// and still pass, 101 do not.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();)
    units += next_char(text, i) > 0xFFFF ? 2 : 1;
  return units;
}

constexpr std::array<std::string_view, 7> kCompoundExtensions{
    ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tar.lz4", ".tar.lz", ".tar.br"};

}  // namespace

std::string_view problem_text(NameProblem problem) {
  switch (problem) {
    case NameProblem::Empty:
      return "";
    case NameProblem::EndsWithDot:
      return i18n::t("A file name cannot end with a dot");
    case NameProblem::TooLong:
      return i18n::t("The name is too long");
    case NameProblem::BadCharacter:
      return i18n::t("This character is not allowed in a file name");
    case NameProblem::Reserved:
      return i18n::t("This name is reserved by Windows");
  }
  return "";
}

std::expected<std::string, NameProblem> validate_name(std::string_view typed) {
  const std::string_view name = kiln_text::trim_unicode(typed);
  if (name.empty()) return std::unexpected(NameProblem::Empty);
  // Runs after trimming, so "a. " is refused too, and before the character check, so "a:." reports
  // the dot.
  if (name.back() == '.') return std::unexpected(NameProblem::EndsWithDot);
  if (utf16_units(name) > kMaxUtf16Units) return std::unexpected(NameProblem::TooLong);
  for (std::size_t i = 0; i < name.size();) {
    if (forbidden(next_char(name, i))) return std::unexpected(NameProblem::BadCharacter);
  }
  if (jvr_engine::naming::is_windows_reserved(name)) return std::unexpected(NameProblem::Reserved);
  if (!is_plain_single_component(name)) return std::unexpected(NameProblem::BadCharacter);
  return std::string(name);
}

bool is_plain_single_component(std::string_view text) {
  if (text.empty() || text == "." || text == "..") return false;
  // The explicit length 4 keeps the NUL in the set; a view made from the bare literal would end
  // before it.
  if (text.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  const std::filesystem::path path{std::string(text)};
  auto it = path.begin();
  if (it == path.end() || it->native() != text) return false;
  return ++it == path.end();
}

StemAndExt split_stem_and_ext(std::string_view name) {
  if (auto key = jvr_extract::volumes::volume_key(name)) {
    // An empty base, a lone dot or a base as long as the name gives no usable cut, so the rules
    // below decide.
    if (!key->base.empty() && key->base.size() < name.size() && key->base != ".") {
      return {std::string(name.substr(0, key->base.size())),
              std::string(name.substr(key->base.size()))};
    }
  }
  for (std::string_view compound : kCompoundExtensions) {
    // The strict size test keeps the stem from being empty.
    if (name.size() > compound.size() && kiln_text::ends_with_ascii(name, compound)) {
      std::string_view stem = name.substr(0, name.size() - compound.size());
      if (stem == ".") continue;
      return {std::string(stem), std::string(name.substr(stem.size()))};
    }
  }
  const std::size_t dot = name.rfind('.');
  // "README", ".profile" and "notes." have no extension; "a.b.txt" gives "a.b" and ".txt".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
    return {std::string(name), ""};
  }
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

}  // namespace skerrydownloadmanager::deferred_rename
