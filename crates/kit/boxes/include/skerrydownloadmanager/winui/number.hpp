#pragma once
// Number fields and spin boxes: whole numbers in a range kept as the text the user edits.
// Texts are read and stepped in 128-bit arithmetic, so every unsigned 64-bit value steps
// without overflow and is held within the range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

// The text read as an unsigned 64-bit number with an optional leading "+"; none for anything
// else or a value above 18446744073709551615.
std::optional<std::uint64_t> parse_number(std::string_view text);
// The same with a leading "-" allowed too, as spin boxes read it.
std::optional<Wide> parse_signed_number(std::string_view text);
// The text's value, min when it is no number, held within min..max.
std::uint64_t number_in(std::string_view text, std::uint64_t min, std::uint64_t max);
// The decimal form of (the text's value, or min) + step, held within min..max.
std::string stepped(std::string_view text, std::int64_t step, std::uint64_t min, std::uint64_t max,
                    bool signed_read);
// Only the digits of the text, at most as many as max has.
std::string digits_only(std::string_view text, std::uint64_t max);

tk::Response number_text(tk::Ui& ui, tk::Rect rect, std::string& text, std::uint64_t min,
                         std::uint64_t max, bool enabled);
tk::Response number_field(tk::Ui& ui, tk::Rect rect, std::string& text, std::uint64_t min,
                          std::uint64_t max, bool enabled);
tk::Response spin_box(tk::Ui& ui, tk::Rect rect, std::string& text, std::uint64_t min,
                      std::uint64_t max, bool enabled, std::string_view name);
// +1 or -1 in a frame in which an arrow of the column acts, else 0.
int spin_arrows(tk::Ui& ui, tk::Rect column, bool enabled, std::string_view name);

}  // namespace skerrydownloadmanager::winui
