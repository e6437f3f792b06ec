#pragma once
// A Breakpad text symbol file of a program's functions, made from `nm -S`, for checks that
// name a dump's frames.

#include <string>

namespace jvr_test {

// The "MODULE" line with `id`, then a "FUNC" line per function; addresses count from the
// image's first loaded segment, as a module's offsets do.
std::string sym_from_nm(const std::string& exe, const std::string& id);

}  // namespace jvr_test
