#pragma once
// The one compact form in which the program hands JSON to a client or a terminal: the console's
// JSON lines, the command channel's answers and the MCP server's messages.
//
// A client decodes every string to the text it held when that text was UTF-8. Characters a
// terminal would act on are written as JSON escapes (C0 as the standard \u0000 forms, DEL,
// C1 and the bidirectional embeddings, overrides and isolates as \u007f, \u009b, \u202e), so
// the line itself holds no control byte. A string (or key) that is not UTF-8 is written in its
// visible form (kiln_text::visible: a broken byte reads as the four characters \x9b), the same
// text the console shows for it, so the line stays valid JSON and says which bytes were sent.

#include <string>

#include <nlohmann/json.hpp>

namespace kiln_json {

// No spaces, no line break; keys in the value's own order.
std::string compact(const nlohmann::json& value);
std::string compact(const nlohmann::ordered_json& value);

}  // namespace kiln_json
