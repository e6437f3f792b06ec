#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "kiln_os/io_error.hpp"

namespace kiln_atomic {

// The one file-system step of the writer that tests need to replace: the final rename.
class AtomicFs {
 public:
  virtual ~AtomicFs() = default;
  // Replaces `to` by `from` in one step.
  virtual kiln_os::IoResult<void> rename(const std::filesystem::path& from,
                                         const std::filesystem::path& to) = 0;
};

class RealFs final : public AtomicFs {
 public:
  kiln_os::IoResult<void> rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) override;
};

enum class Privacy : std::uint8_t {
  Keep,     // a replaced file keeps its mode; a new one gets 0666 less the umask
  Private,  // always 0600, for secrets: never readable by others, not even for a moment
};

// What a power cut right after the write may undo.
enum class Lasting : std::uint8_t {
  Rename,   // nothing: the folder is synced after the rename
  Content,  // the rename, for a file whose former content is as good after a crash: the folder
            // is not synced, but whichever content survives is whole
};

// Replaces the file at `path` (after following links) with `bytes`: readers and crashes see
// the old content or the new one, never a mix. On failure the file is left as it was.
kiln_os::IoResult<void> atomic_write(const std::filesystem::path& path,
                                     std::span<const std::uint8_t> bytes,
                                     Privacy privacy = Privacy::Keep);
kiln_os::IoResult<void> atomic_write(const std::filesystem::path& path, std::string_view bytes,
                                     Privacy privacy = Privacy::Keep,
                                     Lasting lasting = Lasting::Rename);
kiln_os::IoResult<void> atomic_write(AtomicFs& fs, const std::filesystem::path& path,
                                     std::span<const std::uint8_t> bytes,
                                     Privacy privacy = Privacy::Keep,
                                     Lasting lasting = Lasting::Rename);
// The same for bytes in pieces, written one after another as they lie: a long file made of
// kept parts is never joined in memory first.
kiln_os::IoResult<void> atomic_write(const std::filesystem::path& path,
                                     std::span<const std::string_view> pieces,
                                     Privacy privacy = Privacy::Keep,
                                     Lasting lasting = Lasting::Rename);
kiln_os::IoResult<void> atomic_write(AtomicFs& fs, const std::filesystem::path& path,
                                     std::span<const std::string_view> pieces,
                                     Privacy privacy = Privacy::Keep,
                                     Lasting lasting = Lasting::Rename);
kiln_os::IoResult<void> atomic_write(AtomicFs& fs, const std::filesystem::path& path,
                                     std::string_view bytes, Privacy privacy = Privacy::Keep);

// The bytes of a file still being made while it is written: each call gives the next pieces
// (valid until the next call), waiting for them; no pieces once the content is whole; an error
// abandons the write, and the file is left as it was.
using NextPieces = std::function<kiln_os::IoResult<std::span<const std::string_view>>()>;
// Bytes that are all there, in one step; `pieces` must outlive the write.
NextPieces in_one_step(std::span<const std::string_view> pieces);
kiln_os::IoResult<void> atomic_write(const std::filesystem::path& path, const NextPieces& next,
                                     Privacy privacy = Privacy::Keep,
                                     Lasting lasting = Lasting::Rename);
kiln_os::IoResult<void> atomic_write(AtomicFs& fs, const std::filesystem::path& path,
                                     const NextPieces& next, Privacy privacy = Privacy::Keep,
                                     Lasting lasting = Lasting::Rename);

// Whether `file_name` is a temporary file of this writer that a process no longer running left
// behind (a write cut by a crash or a kill): such a file is never renamed and may be removed.
bool abandoned_temp(std::string_view file_name);

// Whether a failed rename may succeed a moment later: another program holds the file open
// (a virus scanner, an indexer, an editor) or it is busy.
bool is_transient_lock(const kiln_os::IoError& error);

}  // namespace kiln_atomic
