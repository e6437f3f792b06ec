#pragma once
// The download list's thirteen columns: captions, default widths and order, and how their
// cell texts are isolated for display.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "skerrydownloadmanager/list/filter.hpp"

namespace skerrydownloadmanager::list {

using Widths = std::array<float, kColumns>;

// English captions by column id, translated with the context "column".
inline constexpr std::array<std::string_view, kColumns> kCaptions = {
    "File Name",   "Q",     "Size",   "Status", "Time left",   "Transfer rate", "Last Try Date",
    "Description", "Added", "Source", "Peers",  "Share ratio", "Upload speed"};
inline constexpr Widths kDefaultWidths = {150, 20, 75, 132, 75, 95, 65, 200, 145, 62, 64, 92, 100};
inline constexpr std::array<std::size_t, kColumns> kDefaultOrder = {9,  0,  1,  2, 3, 4, 5,
                                                                    12, 10, 11, 6, 8, 7};
inline constexpr float kLeastWidth = 16;
inline constexpr float kStatusWidth = 132;
inline constexpr std::size_t kStatusColumn = 3;

// The translated caption; column 1's full name "Queue" when `full`.
std::string_view caption(std::size_t column, bool full = false);
// Dates and numbers left to right, names and descriptions first-strong, the rest as they are.
std::string cell_text(std::size_t column, std::string_view text);

}  // namespace skerrydownloadmanager::list
