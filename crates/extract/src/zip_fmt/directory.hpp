#pragma once
// Our own reading of a ZIP's records, for what the ZIP library does not tell: where each
// entry's local header and data lie and its real compression method.

#include <cstdint>
#include <vector>

#include "jvr_extract/records.hpp"
#include "zip_fmt/stream.hpp"

namespace jvr_extract::zip_fmt {

struct EntryLayout {
  std::uint64_t header = 0;       // offset of the local header
  std::uint64_t data = 0;         // offset of the data after it
  std::uint64_t compressed = 0;   // compressed size
  std::uint16_t method = 0;       // under AES, the method inside it
  std::uint8_t aes_version = 0;   // 1 or 2 for WinZip AES: AE-2 stores no checksum
  std::uint8_t aes_strength = 0;  // 1, 2, 3: AES-128, 192, 256
};

// Every entry in central-directory order, each local header read.
Result<std::vector<EntryLayout>> read_layout(Stream& stream);

// Entries whose bytes overlap, a quoted-overlap bomb, make the archive damaged.
Result<void> refuse_overlaps(const std::vector<EntryLayout>& entries);

}  // namespace jvr_extract::zip_fmt
