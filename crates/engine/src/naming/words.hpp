#pragma once
// Small text helpers shared by the name derivation and the answer classification.

#include <string>
#include <string_view>

namespace jvr_engine::naming {

bool blank(std::string_view text);
bool has_white(std::string_view text);
// %XX to bytes; a "%" without two hex digits after it stays as it is.
std::string percent_bytes(std::string_view text);
// Bytes to text, invalid UTF-8 sequences replaced by U+FFFD.
std::string lossy(std::string_view bytes);

}  // namespace jvr_engine::naming
