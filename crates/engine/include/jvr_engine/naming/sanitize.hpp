#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jvr_engine::naming {

// The longest name sanitize gives, before a reserved name receives its leading "_".
inline constexpr std::size_t kCleanNameMax = 230;

// A name safe to create inside a folder: one component that cannot leave the folder, without
// the characters Windows refuses, control or format (bidirectional, zero-width) characters,
// leading and trailing white space or trailing dots, at most kCleanNameMax bytes (one more for
// a reserved device name, which gets a leading "_"); never empty ("download" stands in).
// Invalid UTF-8 is read as U+FFFD.
std::string sanitize(std::string_view name);

// The Unicode general category Cf.
bool is_format_char(char32_t c);

// True when the part before the first "." is a Windows device name (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9, also with a superscript 1, 2 or 3), ignoring
// surrounding white space and ASCII letter case.
bool is_windows_reserved(std::string_view name);

}  // namespace jvr_engine::naming
