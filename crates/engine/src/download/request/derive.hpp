#pragma once
// Naming the file of a download from its first answer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/request.hpp"
#include "jvr_engine/http/head.hpp"
#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// The cleaned file name of the answer. Options carry no title in this system, so none is used.
std::string name_for(const http::Head& head, std::optional<std::string_view> sniffed,
                     const std::optional<unlock::Unlocked>& unlocked, const Options& options);

// Whether nothing but the body's first bytes can give the name an extension.
bool names_by_bytes(const http::Head& head, const std::optional<unlock::Unlocked>& unlocked);

// The file name of the destination the request fixes, when it is valid UTF-8.
std::optional<std::string> dest_name(const Request& request);

// Whether the caller expects a file rather than a web page.
bool expects_other_file(std::optional<std::string_view> expected_type,
                        std::optional<std::uint64_t> expected_size,
                        std::optional<std::string_view> destination_name, const url::Url& address);

// Whether the name's extension, as a path sees it, is one of the list (ASCII letter case aside).
bool extension_in(std::string_view name, std::span<const std::string_view> extensions);

}  // namespace jvr_engine::download
