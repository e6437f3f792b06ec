#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jvr_engine::naming {

// Budgets and lengths count UTF-8 bytes. Texts are cut only between extended grapheme
// clusters, so a flag, an emoji sequence or a letter with its accents stays whole or goes
// whole. Invalid UTF-8 is read as U+FFFD.

// The text shortened to at most max bytes, at a word boundary when one lies in its last
// quarter, without trailing white space and dots; a text that fits is returned as it is.
// May be empty.
std::string cut(std::string_view text, std::size_t max);

// The name shortened to at most max bytes, keeping an extension of 2 to 16 bytes (with its
// dot, no blank in it) when the stem can keep at least one cluster. May be empty.
std::string clamp_to(std::string_view name, std::size_t max);

struct StemExt {
  std::string stem;
  std::string ext;  // with its dot; empty when the name has none

  bool operator==(const StemExt&) const = default;
};

// Splits at the last "." unless it is the first character: a.b.c gives a.b and .c, name.
// gives name and ".", .bashrc gives itself and no extension.
StemExt stem_and_ext(std::string_view name);

// " (n)", what sets a name apart from the taken one it would copy.
std::string number_suffix(std::uint64_t n);
// stem + " (n)" + ext.
std::string numbered_name(std::string_view stem, std::uint64_t n, std::string_view ext);

}  // namespace jvr_engine::naming
