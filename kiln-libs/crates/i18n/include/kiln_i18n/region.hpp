#pragma once
// A user region: the locale its numbers are written in and the user's own separators.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiln_i18n::region {

// A parsed locale name.
struct Tag {
  std::string language;                  // 2 or 3 letters, lower case
  std::optional<std::string> script;     // "Latn"
  std::optional<std::string> region;     // "DE" or "419"
  std::optional<std::string> numbering;  // "latn", "arab"

  // "sr-Latn-RS", "ar-EG-u-nu-latn".
  std::string bcp47() const;
  bool operator==(const Tag&) const = default;
};

// The group separator a region asks for.
struct Group {
  enum class Kind : std::uint8_t { Locale, None, Given };
  Kind kind = Kind::Locale;
  std::string given;  // one character when Given
  bool operator==(const Group&) const = default;
};

struct Region {
  std::string tag = "en-US";
  std::optional<std::string> decimal;  // one character replacing the locale's
  Group group;

  // A BCP 47 tag or a POSIX locale name; unusable input gives the default region (en-US).
  static Region from_tag(std::string_view name);
  // The process-wide user region, read once.
  static Region system();
  bool operator==(const Region&) const = default;
};

// "C" or "POSIX", with any encoding or modifier, in any case.
bool is_c_locale(std::string_view name);

// The parsed form of a locale name, or none when its first subtag is no language.
std::optional<Tag> parse_tag(std::string_view name);

// What the system says of the user's number region. On Linux the locale name comes from
// the locale variables and there are no separate separator settings.
struct SystemFacts {
  bool settings_open = false;              // the international settings could be read
  std::optional<std::string> locale_name;  // their locale name
  std::optional<std::string> decimal;      // the user's decimal separator setting
  std::optional<std::string> thousand;     // the user's group separator setting
  std::vector<std::string> preferred;      // the preferred interface languages
};

Region read_system(const SystemFacts& facts);

// The facts of this process: LC_ALL, then LC_NUMERIC, then LANG.
SystemFacts system_facts();

}  // namespace kiln_i18n::region
