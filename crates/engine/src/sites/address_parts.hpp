#pragma once
// Small address and text helpers the site handlers share.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/url/url.hpp"

namespace jvr_engine::sites::parts {

using Pairs = std::vector<std::pair<std::string, std::string>>;

bool is_http(const url::Url& address);

// The path's segments as written (still percent-encoded); none for an address without a path
// hierarchy.
std::optional<std::vector<std::string_view>> segments(const url::Url& address);

// The decoded query pairs; empty when there is no query.
Pairs query(const url::Url& address);
// The decoded value of the first pair with that name.
std::optional<std::string> first(const Pairs& pairs, std::string_view name);

// application/x-www-form-urlencoded: a space is "+", letters, digits and "*-._" stand as they are.
std::string form_encode(const Pairs& pairs);

// The address on another host; scheme, credentials, port, path, query and fragment stay.
std::optional<url::Url> with_host(const url::Url& address, std::string_view host);

}  // namespace jvr_engine::sites::parts
