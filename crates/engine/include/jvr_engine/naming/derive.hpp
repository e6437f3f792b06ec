#pragma once
// What a download is called, from what its answer and its address say, before the disk.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/url/url.hpp"

namespace jvr_engine::naming {

// What answer_name weighs besides the address; each borrowed for the call.
struct NameHints {
  std::optional<std::string_view> disposition;   // the raw Content-Disposition value
  std::optional<std::string_view> content_type;  // the raw Content-Type value, or a given type
  std::optional<std::string_view> sniffed;       // an extension sniff found in the first bytes
  std::optional<std::string_view> title;         // replaces names that say nothing
};

struct NameParts {
  std::string stem;
  std::optional<std::string> extension;  // without its dot

  bool operator==(const NameParts&) const = default;
};

// The cleaned file name of an answer; never empty ("download" at the least).
std::string answer_name(const url::Url& address, const NameHints& hints);

// The file name a Content-Disposition value carries (filename* before filename), uncleaned.
std::optional<std::string> disposition_name(std::string_view value);

// The raw name the address suggests: the query's file name when the last segment names nothing.
std::string address_name(const url::Url& address);
// Percent-decoded, invalid UTF-8 replaced; empty when the path ends in "/" or there is none.
std::string last_segment(const url::Url& address);
// A typed file name in a "file" or "filename" query value (download.php?file=report.pdf).
std::optional<std::string> query_file_name(const url::Url& address);

// Split at the last "."; no extension when that "." is first or last, or white space follows it.
NameParts split_extension(std::string_view name);
// No extension, or a script's (php, asp, cgi…).
bool names_nothing(std::string_view name);
// names_nothing, or a page extension (htm, html…).
bool untyped(std::string_view name);
bool is_script_name(std::string_view name);
bool is_typed_extension(std::string_view extension);
// The extension of a known media type (parameters ignored).
std::optional<std::string> type_extension(std::string_view content_type);
// The extensions of the table's sound and picture types ("video/", "audio/", "application/ogg"),
// in table order, each once.
std::vector<std::string_view> media_extensions();

}  // namespace jvr_engine::naming
