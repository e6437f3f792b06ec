#pragma once
// The volumes of split archives, told apart by their names.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_extract/volume_names.hpp"
#include "kiln_os/io_error.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_extract::volumes {

// How many parts an Info-ZIP split set has before the ZIP file given, its last part, as its
// end record declares (base.z01 up to that number); 0 for a ZIP that is not such a part, and
// none when the file can't be read.
std::optional<std::uint32_t> parts_before(const std::filesystem::path& zip);

// The path of part n (counting from 1) of the Info-ZIP set whose last part is zip, in the
// letter case of the part there; in the case of zip's own extension when none is there.
std::filesystem::path info_zip_part(const std::filesystem::path& zip, std::uint32_t n);

// The number of the first volume of a set that is not there.
struct Missing {
  std::uint32_t number = 0;
  bool operator==(const Missing&) const = default;
};

enum class Whence : std::uint8_t { Start, End, Current };

// The position a seek moves to in a stream of total bytes; never before the start.
std::uint64_t seek_target(std::uint64_t pos, std::uint64_t total, std::int64_t offset,
                          Whence whence);

// The volumes of a numbered set (.7z.001, .zip.001 ...) read as one stream.
class MultiFile {
 public:
  using OpenError = std::variant<Missing, kiln_os::IoError>;

  // Opens every volume of the set the path belongs to, from its volume 001, probing the folder
  // for later ones; a gap below a later volume is a missing volume.
  static std::expected<MultiFile, OpenError> open(const std::filesystem::path& path);

  // Reads from the current position, never across a volume's end; 0 at the end.
  kiln_os::IoResult<std::size_t> read(std::span<std::byte> into);
  // Moves the position only; a position past the end reads as the end.
  void seek(std::int64_t offset, Whence whence);

  std::uint64_t total() const { return total_; }
  std::uint64_t position() const { return pos_; }
  std::size_t volume_count() const { return files_.size(); }

 private:
  struct Volume {
    kiln_os::UniqueFd fd;
    std::uint64_t size = 0;
  };

  std::vector<Volume> files_;
  std::uint64_t total_ = 0;
  std::uint64_t pos_ = 0;
};

}  // namespace jvr_extract::volumes
