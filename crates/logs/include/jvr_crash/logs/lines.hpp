#pragma once
// How one event becomes one line of the log file.

#include <memory>
#include <string>
#include <string_view>

#include <spdlog/formatter.h>

namespace jvr_crash::logs {

// "2026-12-16T06:15:40.123456Z  INFO main jvr::headless: text\n": UTC time stamp, a level of
// five characters, the thread's name right-aligned to the widest seen so far, the target. The
// text is written in its visible form (kiln_text::visible), so that one event stays one line and
// no terminal code, C1 control, broken byte or bidirectional override reaches the file.
std::unique_ptr<spdlog::formatter> line_formatter();

// The name the log shows for the calling thread: "main" for the process's first thread, the
// name it gave itself, or "ThreadId(NN)" for one that gave none.
std::string thread_label();

}  // namespace jvr_crash::logs
