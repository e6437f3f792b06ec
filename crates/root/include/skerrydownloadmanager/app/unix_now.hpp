#pragma once

#include <cstdint>

namespace skerrydownloadmanager::app {

// The current UTC time in whole seconds since 1970-01-01.
std::int64_t unix_now();

}  // namespace skerrydownloadmanager::app
