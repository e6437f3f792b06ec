/*
 * Covers the checksum and version arithmetic of an install: finding an asset by name, reading a
 * digest out of a checksum list, hashing memory or files with SHA-256, and deciding which of two
 * versions is newer. Memory and file hashing share one small context owner, so both give the same
 * digest for the same bytes.
 */
#include <openssl/evp.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "jvr_tools/install.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_tools {
namespace {

constexpr std::string_view kBlank = " \t\r\n\f\v";

// Text of nothing but blanks gives an empty view; otherwise the result points into the caller's
// text.
std::string_view trim_blank(std::string_view text) {
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Splits at dots and keeps the parts that are whole numbers: 2025.10.14 gives 2025, 10, 14, and
// 1.x.3 gives 1, 3. Empty parts and numbers too large for 64 bits are left out as well.
std::vector<std::uint64_t> version_numbers(std::string_view text) {
  std::vector<std::uint64_t> numbers;
  while (true) {
    const auto dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    if (part.starts_with('+')) part.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (!part.empty() && error == std::errc() && end == part.data() + part.size()) {
      numbers.push_back(value);
    }
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return numbers;
}

// Owns one OpenSSL context. Copying is deleted because two owners would free the same context.
struct MdCtx {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  MdCtx() { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
  ~MdCtx() { EVP_MD_CTX_free(ctx); }
  MdCtx(const MdCtx&) = delete;
  MdCtx& operator=(const MdCtx&) = delete;
  void update(const void* data, std::size_t size) { EVP_DigestUpdate(ctx, data, size); }
  // Ends the hash, so it is called once, after the last update.
  Digest done() {
    Digest out{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx, out.data(), &size);
    return out;
  }
};

}  // namespace

// The pointer leads into the given vector and holds only while that vector lives unchanged. Of two
// assets with the same name the first wins.
const Asset* asset_named(const std::vector<Asset>& assets, std::string_view name) {
  for (const Asset& asset : assets) {
    if (asset.name == name) return &asset;
  }
  return nullptr;
}

// Reads lines of the form digest, blanks, file name, where stars before the name are dropped. A
// line for the right name with a malformed digest is skipped, so a later good line can still
// match.
std::optional<Digest> sum_for(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const auto end = list.find('\n');
    const std::string_view line = trim_blank(list.substr(0, end));
    // Moves on before any continue below, so that skipped lines cannot stall the loop.
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    const auto gap = line.find_first_of(kBlank);
    if (line.empty() || gap == std::string_view::npos) continue;
    const std::string_view hex = line.substr(0, gap);
    std::string_view file = trim_blank(line.substr(gap));
    while (file.starts_with('*'))
      file.remove_prefix(1);
    // 64 hex digits are the 32 bytes of a SHA-256 digest, which the copy below relies on.
    if (file != name || hex.size() != 64) continue;
    const auto bytes = kiln_text::bytes_from_hex(hex);
    if (!bytes || bytes->size() != 32) continue;
    Digest digest{};
    std::copy(bytes->begin(), bytes->end(), digest.begin());
    return digest;
  }
  return std::nullopt;
}

Digest sha256_bytes(std::span<const std::uint8_t> bytes) {
  MdCtx md;
  md.update(bytes.data(), bytes.size());
  return md.done();
}

// Hashes in pieces of 64 KiB, so a large file is not held in memory whole.
std::expected<Digest, Error> sha256_of(const std::filesystem::path& path) {
  auto opened = kiln_os::open_regular(path);
  if (!opened) {
    return std::unexpected(Error::Io{jvr_platform::IoError::with(
        opened.error().code, "cannot open " + path.string() + ": " + opened.error().message)});
  }
  MdCtx md;
  std::vector<char> buffer(64 * 1024);
  while (true) {
    const ssize_t n = ::read(opened->fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return std::unexpected(Error::Io{jvr_platform::IoError::with(
          std::make_error_code(std::errc::io_error), "cannot read " + path.string())});
    }
    if (n == 0) return md.done();
    md.update(buffer.data(), static_cast<std::size_t>(n));
  }
}

bool newer(std::string_view a, std::string_view b) {
  const auto left = version_numbers(a);
  const auto right = version_numbers(b);
  // Asks whether b's numbers come before a's: 2025.10.1 is newer than 2025.9.30 because 10 exceeds
  // 9. Equal lists give false, and a longer list beats its own prefix, so 1.2.0 counts as newer
  // than 1.2.
  return std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end());
}

std::string digest_stem(const Digest& digest) {
  // Takes the first 8 bytes, giving 16 hex digits: enough for a file name, not for a check.
  return kiln_text::hex_from_bytes(std::span<const std::uint8_t>(digest.data(), 8));
}

}  // namespace jvr_tools
