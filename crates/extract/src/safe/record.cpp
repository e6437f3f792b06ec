// The record beside a staging folder: the archive on its first line, and once its items are
// placed, what was placed, one "key=value" a line.
#include <charconv>

#include "jvr_extract/safe.hpp"

namespace jvr_extract::safe {
namespace {

constexpr std::string_view kPlaced = "placed";

// The whole text has to be a number that fits: "12" gives 12, while "12x", an empty text and an
// overflow give none.
std::optional<std::uint64_t> number_of(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Without a placed report the text is the bare archive path, the same as the record written when
// staging begins. The keys must match those in read_record_text().
std::string record_text(const StagingRecord& record) {
  std::string text = record.archive.native();
  if (!record.placed) return text;
  const Report& r = *record.placed;
  text += "\n" + std::string(kPlaced) + "\nfiles=" + std::to_string(r.files) +
          "\nrenamed=" + std::to_string(r.renamed) +
          "\nskipped=" + std::to_string(r.skipped.size()) + "\nfolder=" + r.folder.native();
  if (r.left_in) text += "\nleft_in=" + r.left_in->native();
  return text + "\n";
}

std::optional<StagingRecord> read_record_text(std::string_view text) {
  // min() turns "no newline found" into the end of the text, so a record of one line works as
  // well.
  const std::size_t first_end = std::min(text.find('\n'), text.size());
  StagingRecord record{.archive = std::filesystem::path(std::string(text.substr(0, first_end)))};
  // A record that doesn't start with an absolute path is rejected as a whole.
  if (record.archive.empty() || !record.archive.is_absolute()) return std::nullopt;
  std::string_view rest = first_end < text.size() ? text.substr(first_end + 1) : "";
  if (!rest.starts_with(kPlaced)) return record;
  Report placed;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest = end < rest.size() ? rest.substr(end + 1) : "";
    const std::size_t equals = line.find('=');
    // Skips the "placed" line itself, and any other line without a value.
    if (equals == std::string_view::npos) continue;
    // Split at the first "=", so "folder=/a=b" keeps "/a=b" as its value.
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "folder") {
      placed.folder = std::string(value);
    } else if (key == "left_in") {
      placed.left_in = std::filesystem::path(std::string(value));
    } else if (const auto n = number_of(value)) {
      if (key == "files") placed.files = *n;
      if (key == "renamed") placed.renamed = *n;
      // The entries' names were logged when they were left out; their count is told again.
      if (key == "skipped") placed.skipped.resize(*n);
    }
  }
  // Without a folder the result can't be located, so the record counts as one not yet placed.
  if (placed.folder.empty()) return record;
  record.placed = std::move(placed);
  return record;
}

}  // namespace jvr_extract::safe
