#pragma once
// The safe writer every extraction writes through, and the hidden staging folder inside the
// target that it writes into. Below the staging folder everything is made relative to opened
// folders and never through a link, so a link made while a run goes on cannot redirect a write.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "jvr_extract/records.hpp"
#include "kiln_os/io_error.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_extract::safe {

// The reasons an entry is left out, as the user reads them.
inline constexpr std::string_view kAbsolute = "absolute path";
inline constexpr std::string_view kOutside = "goes outside the folder";
inline constexpr std::string_view kDriveOrStream = "drive or stream name";
inline constexpr std::string_view kTooDeep = "folders too deep";
inline constexpr std::string_view kEmptyName = "empty name";
inline constexpr std::string_view kNotPlain = "not a plain path";
inline constexpr std::string_view kThroughLink = "through a link";
inline constexpr std::string_view kLinkOrDevice = "link or device";
inline constexpr std::string_view kLink = "link";
inline constexpr std::string_view kUnsafeName = "unsafe name";

// A reader failure of this kind says the data are not what the archive declares (a checksum
// that does not match): the run reports the archive damaged rather than a system failure.
inline constexpr std::errc kInvalidData = std::errc::bad_message;

using Mark = std::function<void(const std::filesystem::path&)>;

// The data of one entry, read in pieces.
class EntryReader {
 public:
  virtual ~EntryReader() = default;
  // Fills the front of into; 0 at the end.
  virtual kiln_os::IoResult<std::size_t> read(std::span<std::byte> into) = 0;
};

// The name cleaned into a relative path of plain components, or the reason it is refused.
std::expected<std::filesystem::path, std::string_view> rel_path(std::string_view name,
                                                                std::uint64_t max_depth);

// The first "stem (n)ext" beside path that is free (links are not followed).
std::filesystem::path numbered(const std::filesystem::path& path);

// The name "stem (n)ext" of a file name, n counting from 1.
std::string numbered_name(std::string_view name, std::uint64_t n);

// Marks every file below folder, links neither followed nor marked; the count marked.
kiln_os::IoResult<std::uint64_t> mark_all(const std::filesystem::path& folder, const Mark& mark);

// A staging folder is named this, the process id, "-" and a number; its record adds the suffix.
inline constexpr std::string_view kStagingPrefix = ".jvr-extract-";
inline constexpr std::string_view kRecordSuffix = ".archive";

// A file or folder by its device and inode: what the writer made, however it was named.
using MadeId = std::pair<std::uint64_t, std::uint64_t>;

// The hidden folder one extraction writes into, removed with its contents at its end unless
// placement moved it whole.
class Staging {
 public:
  // With an archive, a record beside the folder names it before the folder exists, so that
  // a run cut off by the process's end can be found and started again; removed with the folder.
  static Result<Staging> create(const std::filesystem::path& target,
                                const std::filesystem::path& archive = {});
  Staging(Staging&&) noexcept = default;
  Staging& operator=(Staging&&) = delete;
  ~Staging();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& root() const { return root_; }
  int root_fd() const { return root_fd_.get(); }

  // Moves the staged items into the target: a folder named after base_name or straight in,
  // a taken name giving way to the next numbered one.
  Result<Report> place(std::string_view base_name, Layout layout, const Mark& mark);
  // Removes from the staged tree everything the writer did not make: links, files or folders
  // another process dropped in meanwhile. Folders that hold what it made stay.
  kiln_os::IoResult<void> keep_only(const std::set<MadeId>& made);
  // Turns the record beside the folder into the record of what was placed, kept past the end
  // of the staging for the caller to remove once it has kept the result; its path.
  kiln_os::IoResult<std::filesystem::path> keep_result(const Report& placed);

 private:
  Staging(std::filesystem::path target, kiln_os::UniqueFd target_fd, std::string name,
          kiln_os::UniqueFd root_fd, std::filesystem::path archive);

  std::filesystem::path target_;
  kiln_os::UniqueFd target_fd_;
  std::string name_;
  std::filesystem::path root_;
  kiln_os::UniqueFd root_fd_;
  std::filesystem::path archive_;
  bool moved_ = false;
  bool kept_ = false;
};

// What a record beside a staging folder tells: the archive, and the result once placed.
struct StagingRecord {
  std::filesystem::path archive;
  std::optional<Report> placed;
};
std::string record_text(const StagingRecord& record);
std::optional<StagingRecord> read_record_text(std::string_view text);

struct Limits {
  std::uint64_t max_bytes = UINT64_MAX;
  std::uint64_t max_entries = UINT64_MAX;
  std::uint64_t max_depth = 64;
};

// Writes the entries of one archive into a staging folder, which must outlive it.
class Writer {
 public:
  Writer(const Staging& staging, Limits limits, std::shared_ptr<const std::atomic<bool>> stop);

  // A file entry; size, when given, is what the archive declares, and data running far past
  // it make the archive damaged.
  Result<void> file(std::string_view name, std::optional<std::uint64_t> size, EntryReader& data);
  Result<void> dir(std::string_view name);
  // Records an entry left out.
  void skip(std::string_view name, std::string_view reason);
  // Counts an item an outside program wrote for one of the archive's entries as made.
  void adopt(MadeId item) { made_.insert(item); }
  // Reads a refused entry to its end, counting it against the limits, writing nothing.
  Result<void> drain(std::string_view name, std::optional<std::uint64_t> size, EntryReader& data);

  const std::filesystem::path& root() const { return root_; }
  std::vector<Skipped> take_skipped() { return std::move(skipped_); }
  // The files it wrote and the folders it wrote into or made.
  const std::set<MadeId>& made() const { return made_; }
  std::uint64_t bytes() const { return written_; }
  std::uint64_t total() const { return total_; }
  std::uint64_t entries() const { return entries_; }
  const Limits& limits() const { return limits_; }
  // Whether the run was told to stop.
  bool stopped() const;

 private:
  Result<void> begin_entry();
  Result<void> copy(std::string_view name, std::optional<std::uint64_t> size, EntryReader& data,
                    int out);

  std::filesystem::path root_;
  int root_fd_;
  Limits limits_;
  std::shared_ptr<const std::atomic<bool>> stop_;
  void remember(int fd);

  std::vector<Skipped> skipped_;
  std::set<MadeId> made_;
  std::uint64_t written_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t entries_ = 0;
  std::vector<std::byte> buffer_;
};

// An entry of a foreign output folder that must not be moved out, and why.
struct Unsafe {
  std::filesystem::path path;
  std::string name;  // relative to the folder checked
  std::string reason;
};

// Checks what an outside program wrote: links, and names the safe writer would refuse or
// change, are unsafe; nothing below an unsafe folder is listed separately.
kiln_os::IoResult<std::vector<Unsafe>> scan(const std::filesystem::path& folder,
                                            std::uint64_t max_depth);

// Removes what an outside program wrote into the writer's folder that scan finds unsafe, and
// records it as left out.
Result<void> check_tree(const std::filesystem::path& folder, Writer& writer);

// Moves items into place one by one around the excluded paths, never replacing anything.
class Mover {
 public:
  Mover(Mark mark, std::vector<std::filesystem::path> excluded)
      : mark_(std::move(mark)), excluded_(std::move(excluded)) {}

  // The path when it is free, else its next numbered form (counted as renamed).
  std::filesystem::path free(const std::filesystem::path& path);
  // Moves source to destination, or to a numbered name beside it, marking the files moved.
  kiln_os::IoResult<void> entry(const std::filesystem::path& source,
                                const std::filesystem::path& destination);

  std::uint64_t files() const { return files_; }
  std::uint64_t renamed() const { return renamed_; }

 private:
  bool holds_excluded(const std::filesystem::path& source) const;
  kiln_os::IoResult<std::filesystem::path> make_dir(const std::filesystem::path& wanted);

  Mark mark_;
  std::vector<std::filesystem::path> excluded_;
  std::uint64_t files_ = 0;
  std::uint64_t renamed_ = 0;
};

// Moves what an outside program wrote into output out to the target, laid out as placement
// lays out staged items; what is unsafe stays behind and is listed as left out.
Result<Report> move_out(const std::filesystem::path& output, const std::filesystem::path& target,
                        std::string_view base_name, Layout layout, std::uint64_t max_depth,
                        const Mark& mark);

}  // namespace jvr_extract::safe
