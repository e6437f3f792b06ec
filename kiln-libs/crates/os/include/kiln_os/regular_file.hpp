#pragma once
// The program's own files (the data, configuration, helper and torrent folders) are opened here
// and nowhere else. What stands in the place of one may be anything: a FIFO that blocks the
// opener until a peer comes, a device that never ends, a folder, a file of gigabytes. Only a
// regular file is opened, without waiting, and read only up to a size the reader names.
//
// What is refused is told once per file where the user sees it: the program takes the
// sentences with `take_refusals` and shows them (standard error, the log, the window).

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kiln_os/io_error.hpp"
#include "kiln_os/unique_fd.hpp"

namespace kiln_os {

// How much one kind of file may hold: far above what real use fills, far below what would
// strain the memory if something else stood there.
namespace bound {
inline constexpr std::size_t kMarker = std::size_t{64} << 10;    // a port, a path, a key
inline constexpr std::size_t kRecord = std::size_t{4} << 20;     // a small JSON record
inline constexpr std::size_t kStore = std::size_t{64} << 20;     // feeds, sessions, the log tail
inline constexpr std::size_t kList = std::size_t{768} << 20;     // 100,000 rows of the list
inline constexpr std::size_t kArchive = std::size_t{512} << 20;  // a helper program's archive
}  // namespace bound

struct RegularFile {
  UniqueFd fd;
  struct stat st {};
};

enum class Links { follow, refuse };

// What `mode` names in a sentence: "a FIFO", "a folder", "a device", "a socket", "a link".
std::string what_is(mode_t mode);
// A bound as people read it: "64 MiB", "768 MiB", "4 KiB".
std::string size_text(std::size_t bytes);

// Opens for reading without waiting (a FIFO is refused, not waited on); anything but a regular
// file fails, a folder with EISDIR, and its message says what stands there ("a FIFO, not a
// file"). A missing file fails with ENOENT.
IoResult<RegularFile> open_regular(const std::filesystem::path& path, Links links = Links::follow);

// The whole file, when it is regular and holds at most `limit` bytes; a larger one fails with
// EFBIG ("larger than 64 MiB"), also when it grows past the limit while it is read.
IoResult<std::string> read_regular(const std::filesystem::path& path, std::size_t limit,
                                   Links links = Links::follow);

// Opens for writing or locking with `flags` (O_WRONLY or O_RDWR, O_CREAT, O_APPEND,
// O_TRUNC…) without waiting on a FIFO and without following a link when asked; only a regular
// file is taken, and it is truncated only once it is known to be one. The descriptor blocks as
// usual afterwards. For a file the user picked: the refusal is the caller's to show.
IoResult<UniqueFd> open_writable(const std::filesystem::path& path, int flags, mode_t mode = 0600,
                                 Links links = Links::follow);

// The first `limit` bytes of a regular file, or all of a shorter one: what its content is.
IoResult<std::string> read_head(const std::filesystem::path& path, std::size_t limit,
                                Links links = Links::follow);

// Every byte written to `fd`, through short writes and interruptions.
IoResult<void> write_all(int fd, std::string_view bytes);

// `read_regular` for a file of the program's own: a refusal other than a missing file is also
// told (see `take_refusals`).
IoResult<std::string> read_own(const std::filesystem::path& path, std::size_t limit,
                               Links links = Links::follow);

// `open_writable` for a file of the program's own: a refusal other than a missing file is told.
IoResult<UniqueFd> open_own(const std::filesystem::path& path, int flags, mode_t mode = 0600,
                            Links links = Links::follow);

// A whole file of the program's own written in place (the records that need no atomic
// replacement: a port, a marker), through `open_own`, private to the user.
IoResult<void> write_own(const std::filesystem::path& path, std::string_view bytes,
                         mode_t mode = 0600);

// Moves what stands in the place of a file of the program's own (a FIFO, a folder, a device)
// aside to `<name>.bad`, so that the file can be made anew, and tells it; false when nothing
// non-regular stands there or it cannot be moved. A link is left as it is unless refused.
bool set_aside(const std::filesystem::path& path, Links links = Links::follow);

// Tells that a file of the program's own could not be taken (`why` ends the sentence: "a FIFO,
// not a file", "damaged (not JSON)"). Each file is told once per process.
void tell_refused(const std::filesystem::path& path, const std::string& why);
// A sentence of the caller's own about `path` (told once per file, like a refusal).
void tell_about(const std::filesystem::path& path, std::string sentence);

// The sentences told since the last call, oldest first, each a whole sentence naming the file.
std::vector<std::string> take_refusals();

}  // namespace kiln_os
