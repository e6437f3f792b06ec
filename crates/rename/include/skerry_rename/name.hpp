#pragma once
// Checking a name the user types for a download, and splitting a file name for numbering.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::deferred_rename {

enum class NameProblem : std::uint8_t {
  Empty,         // nothing left after trimming; the field has no name
  EndsWithDot,   // "A file name cannot end with a dot"
  TooLong,       // "The name is too long"
  BadCharacter,  // "This character is not allowed in a file name"
  Reserved,      // "This name is reserved by Windows"
};

// The sentence shown for a problem in the current language; empty for Empty.
std::string_view problem_text(NameProblem problem);

// The name trimmed of white space at both ends, when it can name a file on Windows and on a
// FAT drive as well: no trailing dot, at most 200 UTF-16 units, no forbidden, control or
// format character, no device name, one plain component.
std::expected<std::string, NameProblem> validate_name(std::string_view typed);

// A non-empty name without slash, backslash, colon or NUL, other than "." and "..", that a path
// reads as exactly one component.
bool is_plain_single_component(std::string_view text);

struct StemAndExt {
  std::string stem;
  std::string ext;  // with its dot, or empty

  bool operator==(const StemAndExt&) const = default;
};

// Split-archive volumes keep their volume tail (.part01.rar, .r00, .7z.001) as the extension,
// compound .tar extensions stay whole, otherwise the last dot splits unless it is the first or
// the last character.
StemAndExt split_stem_and_ext(std::string_view name);

}  // namespace skerrydownloadmanager::deferred_rename
