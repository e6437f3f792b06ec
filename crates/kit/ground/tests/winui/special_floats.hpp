/*
 * Gives tests a quiet NaN and positive infinity as floats.
 */
#pragma once

#include <limits>

namespace winui_test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace winui_test
