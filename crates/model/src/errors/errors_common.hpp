#pragma once
// What every sentence table of the errors module shares.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/http/client_error.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::errors {

inline std::string tr(std::string_view source) {
  return std::string(i18n::t(source));
}

// The translated source text with its placeholders filled.
inline std::string fill(std::string_view source, std::initializer_list<kiln_i18n::Pair> values) {
  return kiln_i18n::fill(i18n::t(source), values);
}

inline std::string ltr(std::string_view value) {
  return i18n::ltr(value);
}

// The innermost cause's cleaned text; none when empty or when it quotes an address.
std::optional<std::string> innermost_cause(const jvr_engine::http::ClientError& error);

}  // namespace skerrydownloadmanager::errors
