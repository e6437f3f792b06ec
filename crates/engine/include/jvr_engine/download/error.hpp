#pragma once
// The transfer's failures are the engine's failure type, which the layers below it return too.

#include "jvr_engine/failure/error.hpp"

namespace jvr_engine::download {

using failure::Error;
using failure::NetKind;
using failure::strip_os_error_code;

}  // namespace jvr_engine::download
