/*
 * Walks a tar stream once from front to back and hands each entry to the Writer as a folder, a
 * plain file or a skip. The reader is set up with formats and filter before it is opened, and the
 * first error from either side ends the walk.
 */
#include "tar_fmt.hpp"

#include <archive_entry.h>

#include "archive_stream.hpp"

namespace jvr_extract::tar_fmt {
namespace {

// A plain file as the reader gives it: hard links and sparse files arrive as regular files.
bool plain_file(archive_entry* entry) {
  return archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr &&
         archive_entry_sparse_count(entry) == 0;
}

// The UTF-8 form is null when the name can't be converted, so the plain form is the fallback. That
// may be null too, and the caller has to check.
const char* name_of(archive_entry* entry) {
  if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
  return archive_entry_pathname(entry);
}

}  // namespace

Result<void> extract(const std::filesystem::path& archive, Kind kind, safe::Writer& writer) {
  archive_stream::Reader reader;
  archive_read_support_format_tar(reader.handle());
  archive_read_support_format_gnutar(reader.handle());
  // A plain tar gets no filter, so compressed input is decoded only when kind says so.
  if (kind == Kind::TarGz) archive_read_support_filter_gzip(reader.handle());
  if (kind == Kind::TarXz) archive_read_support_filter_xz(reader.handle());
  if (auto opened = reader.open(archive); !opened) return opened;
  for (;;) {
    // The entry and its name belong to the reader and hold only until the next header is read, so
    // they are used up within this round.
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.handle(), &entry);
    if (status == ARCHIVE_EOF) return {};
    if (status < ARCHIVE_WARN) return std::unexpected(archive_stream::damaged(reader.handle()));
    const char* name = name_of(entry);
    if (name == nullptr) return std::unexpected(archive_stream::damaged(reader.handle()));
    if (archive_entry_filetype(entry) == AE_IFDIR) {
      if (auto made = writer.dir(name); !made) return made;
    } else if (plain_file(entry)) {
      archive_stream::EntryData data(reader.handle());
      const std::optional<std::uint64_t> size =
          archive_entry_size_is_set(entry)
              ? std::optional(static_cast<std::uint64_t>(archive_entry_size(entry)))
              : std::nullopt;
      if (auto wrote = writer.file(name, size, data); !wrote) return wrote;
    } else {
      // No draining is needed here: reading the next header passes over data left unread.
      writer.skip(name, safe::kLinkOrDevice);
    }
  }
}

}  // namespace jvr_extract::tar_fmt
