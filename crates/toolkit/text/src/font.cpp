#include "jvr_toolkit/text/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "kiln_os/regular_file.hpp"

namespace tk::text {
namespace {

// The largest font collections (a pan-CJK family in one file) hold some hundred megabytes.
constexpr std::size_t kMaxFontBytes = std::size_t{512} << 20;

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | std::uint32_t(b[at + 3]);
}
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// The table directory of the face: every record lies inside the data.
bool directory_fits(std::span<const std::uint8_t> b, unsigned face, std::uint32_t* maxp_length) {
  std::size_t start = 0;
  if (b.size() >= 12 && be32(b, 0) == 0x74746366) {  // "ttcf"
    const std::uint32_t count = be32(b, 8);
    if (face >= count || b.size() < 12 + 4 * std::size_t(count)) return false;
    start = be32(b, 12 + 4 * std::size_t(face));
  }
  if (start + 12 > b.size()) return false;
  const std::size_t tables = be16(b, start + 4);
  if (start + 12 + 16 * tables > b.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t rec = start + 12 + 16 * i;
    const std::uint64_t offset = be32(b, rec + 8), length = be32(b, rec + 12);
    if (offset + length > b.size()) return false;
    if (be32(b, rec) == 0x6d617870) *maxp_length = static_cast<std::uint32_t>(length);  // "maxp"
  }
  return true;
}

}  // namespace

bool is_usable_font(std::span<const std::uint8_t> bytes, unsigned face) {
  std::uint32_t maxp = 0;
  if (!directory_fits(bytes, face, &maxp) || maxp <= 5) return false;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face f = nullptr;
  bool ok = FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                               static_cast<FT_Long>(face), &f) == 0;
  ok = ok && FT_Get_Sfnt_Table(f, FT_SFNT_HEAD) != nullptr &&
       FT_Get_Sfnt_Table(f, FT_SFNT_HHEA) != nullptr && f->num_charmaps > 0;
  if (f) FT_Done_Face(f);
  FT_Done_FreeType(lib);
  return ok;
}

std::optional<Bytes> read_bytes(const std::filesystem::path& path) {
  // A font the desktop lists may have been replaced since by a FIFO or a device: it is refused
  // rather than waited on or read without end.
  auto opened = kiln_os::open_regular(path);
  if (!opened || static_cast<std::uintmax_t>(opened->st.st_size) > kMaxFontBytes)
    return std::nullopt;
  // In blocks: a CJK font is tens of megabytes, and a byte at a time through a stream buffer
  // took seconds of a sanitizer build's first frame.
  auto out = std::make_shared<std::vector<std::uint8_t>>();
  constexpr std::size_t block = 64 * 1024;
  out->reserve(static_cast<std::size_t>(opened->st.st_size) + block);
  for (;;) {
    const std::size_t had = out->size();
    out->resize(had + block);
    const ssize_t n = ::read(opened->fd.get(), out->data() + had, block);
    const int error = errno;
    out->resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && error == EINTR) continue;
    if (n < 0 || out->size() > kMaxFontBytes) return std::nullopt;
    if (n == 0) break;
  }
  return Bytes(std::move(out));
}

}  // namespace tk::text
