/*
 * Decodes a compressed file with no archive inside by having libarchive's raw format present the
 * whole decoded stream as one entry, which goes to the Writer.
 */
#include "single.hpp"

#include "archive_stream.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_extract::single {

std::string output_name(std::string_view archive_name) {
  // The lowered copy serves only the comparison; the result keeps its case, so "Notes.GZ" gives
  // "Notes" and ".gz" gives ".gz.out".
  const std::string lower = kiln_text::ascii_lower(archive_name);
  if (lower.size() > 3 && (lower.ends_with(".gz") || lower.ends_with(".xz"))) {
    return std::string(archive_name.substr(0, archive_name.size() - 3));
  }
  return std::string(archive_name) + ".out";
}

Result<void> extract(const std::filesystem::path& archive, Kind kind, safe::Writer& writer) {
  archive_stream::Reader reader;
  archive_read_support_format_raw(reader.handle());
  if (kind == Kind::Xz) {
    archive_read_support_filter_xz(reader.handle());
  } else {
    archive_read_support_filter_gzip(reader.handle());
  }
  if (auto opened = reader.open(archive); !opened) return opened;
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(reader.handle(), &entry);
  if (status == ARCHIVE_EOF) return {};
  // Statuses below ARCHIVE_WARN are failures; a mere warning still leaves a usable entry.
  if (status < ARCHIVE_WARN) return std::unexpected(archive_stream::damaged(reader.handle()));
  archive_stream::EntryData data(reader.handle());
  // The raw format states no size, so only the Writer's overall limit bounds the output.
  return writer.file(output_name(archive.filename().native()), std::nullopt, data);
}

}  // namespace jvr_extract::single
