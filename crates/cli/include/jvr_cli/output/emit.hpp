#pragma once
// Standard output and error, written by whole lines so that lines of several threads never mix.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace jvr_cli {

// One compact JSON line on standard output, keys in byte order; write failures are ignored.
void emit(const nlohmann::json& value);

// Text as it is (line ends included), flushed at once.
void print(std::string_view text);
void print_err(std::string_view text);

}  // namespace jvr_cli
