#pragma once
// Standard output and error, written by whole lines so that lines of several threads never mix.
// Every line the console shows passes here: texts from outside (names, paths, titles, a server's
// or a helper program's words) in them read with visible escapes (kiln_text::visible), never
// as terminal controls; the program's own words pass as they are.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace jvr_cli {

// One compact JSON line on standard output (kiln_json::compact), keys in byte order; write
// failures are ignored.
void emit(const nlohmann::json& value);

// Text with its line ends, flushed at once. An open progress line is ended first, unless the
// text begins with the line break that ends it.
void print(std::string_view text);
void print_err(std::string_view text);
// One line, its line end added: a line break inside it (a name from outside may hold one) reads
// as \n, so that it cannot pass for a line of the program's own.
void print_line(std::string_view line);
void print_line_err(std::string_view line);

// A progress line: "\r" and the text without a line end, so that the next one overwrites it.
// A leading "\r" of `line` is that one.
void print_progress(std::string_view line);
void print_progress_err(std::string_view line);

}  // namespace jvr_cli
