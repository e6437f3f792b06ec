#pragma once
// The JSON text of a resume state file, apart from the file itself.

#include <expected>
#include <string>
#include <string_view>

#include "jvr_engine/state/resume_state.hpp"

namespace jvr_engine::state {

// Pretty JSON with two-space indentation and no final line break. The destination must be
// valid UTF-8 (the caller checks); other invalid UTF-8 is replaced.
std::string encode(const ResumeState& state);

// The record with the legacy validator converted; the error is the reader's message.
std::expected<ResumeState, std::string> decode(std::string_view text);

}  // namespace jvr_engine::state
