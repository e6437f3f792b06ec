#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiln_atomic::detail {

// A fresh name for a temporary file beside a file named `file_name` (its bytes as on disk):
// ".{name}.{pid}-{counter}.kiln_tmp", the name cut to 64 characters and to what fits in one
// directory entry. Every call takes the next counter value, so threads and retries differ.
std::string temp_name(std::string_view file_name);

// The counter value the next temp_name call takes.
std::uint64_t peek_temp_counter();

}  // namespace kiln_atomic::detail
