#pragma once

#include "jvr_engine/http/head.hpp"

namespace jvr_engine::download {

struct Ctx;

// Whether a later answer still describes the file the run started with.
bool same_file(const Ctx& ctx, const http::Head& head);

}  // namespace jvr_engine::download
