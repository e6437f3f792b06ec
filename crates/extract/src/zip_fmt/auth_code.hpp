#pragma once
// The authentication code that closes a WinZip AES entry, checked over the entry's own bytes.
// Entries of the AE-2 form store no checksum, so this code alone tells their data are intact.

#include <string_view>

#include "kiln_os/io_error.hpp"
#include "zip_fmt/directory.hpp"
#include "zip_fmt/stream.hpp"

namespace jvr_extract::zip_fmt {

// Whether the entry's stored code matches its encrypted bytes under the password.
kiln_os::IoResult<bool> auth_code_matches(Stream& stream, const EntryLayout& entry,
                                          std::string_view password);

}  // namespace jvr_extract::zip_fmt
