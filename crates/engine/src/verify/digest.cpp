/*
 * Computes a file's digest in a single blocking pass, one chunk at a time, adding the bytes hashed
 * to a counter the caller can watch. matches_counted builds on digest_counted, which runs
 * digest_until with a token that never stops. Errors from opening, reading, hashing or cancelling
 * all come back as an IoError, never as a failed match.
 */
#include "jvr_engine/verify/digest.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

#include "jvr_platform/unique_fd.hpp"
#include "verify/digest_file.hpp"

namespace jvr_engine::verify {
namespace {

using jvr_platform::IoError;

// One running digest: zlib's CRC-32 or an OpenSSL message digest.
class Hasher {
 public:
  // A constructor cannot return an error, so a failed set-up is kept in failed_: update then does
  // nothing and finish reports it. CRC-32 needs no OpenSSL context and leaves ctx_ null.
  explicit Hasher(Algo algo) : algo_(algo) {
    if (algo == Algo::Crc32) return;
    ctx_.reset(EVP_MD_CTX_new());
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), md(algo), nullptr) != 1) failed_ = true;
  }

  void update(std::span<const std::uint8_t> bytes) {
    if (algo_ == Algo::Crc32) {
      crc_ = crc32_z(crc_, bytes.data(), bytes.size());
    } else if (!failed_ && EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) != 1) {
      failed_ = true;
    }
  }

  // Call it once, after the last update, because EVP_DigestFinal_ex ends the OpenSSL context.
  std::expected<Hash, IoError> finish() {
    if (algo_ == Algo::Crc32) {
      // uLong can be 64 bits wide while the checksum fills the low 32. The bytes go out highest
      // first, so 0xCBF43926 becomes CB F4 39 26, the order in which the checksum is written as
      // hex.
      const auto v = static_cast<std::uint32_t>(crc_);
      return Hash{algo_,
                  {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}};
    }
    // Sized for the longest digest OpenSSL can write, then cut to the length it reports.
    std::vector<std::uint8_t> value(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (failed_ || EVP_DigestFinal_ex(ctx_.get(), value.data(), &len) != 1) {
      return std::unexpected(IoError::with(
          std::make_error_code(std::errc::not_supported),
          std::string("the system cannot compute ") + std::string(name(algo_)) + " digests"));
    }
    value.resize(len);
    return Hash{algo_, std::move(value)};
  }

 private:
  static const EVP_MD* md(Algo algo) {
    switch (algo) {
      case Algo::Md5:
        return EVP_md5();
      case Algo::Sha1:
        return EVP_sha1();
      case Algo::Sha256:
        return EVP_sha256();
      case Algo::Sha512:
      case Algo::Crc32:
        // The constructor returns before asking for a CRC-32 method, so only Sha512 gets this far.
        break;
    }
    return EVP_sha512();
  }

  struct FreeCtx {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
  };

  Algo algo_;
  std::unique_ptr<EVP_MD_CTX, FreeCtx> ctx_;
  uLong crc_ = crc32_z(0, nullptr, 0);
  bool failed_ = false;
};

// Fills the buffer up to its end or the end of the file; gives how much it holds.
std::expected<std::size_t, IoError> read_chunk(int fd, std::span<std::uint8_t> buffer) {
  std::size_t held = 0;
  // One read may give less than was asked for before the file ends. Looping until the buffer is
  // full lets digest_until take a short chunk as the end of the file.
  while (held < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + held, buffer.size() - held);
    if (n < 0) {
      // A signal arrived before any data was read, so nothing is lost by asking again.
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    if (n == 0) break;
    held += static_cast<std::size_t>(n);
  }
  return held;
}

}  // namespace

std::expected<Hash, IoError> digest_until(const std::filesystem::path& path, Algo algo,
                                          std::atomic<std::uint64_t>& counter,
                                          std::stop_token stop) {
  jvr_platform::UniqueFd fd;
  do {
    fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  } while (!fd && errno == EINTR);
  if (!fd) return std::unexpected(IoError::last_os_error());
  Hasher hasher(algo);
  std::vector<std::uint8_t> buffer(kChunk);
  for (;;) {
    auto held = read_chunk(fd.get(), buffer);
    if (!held) return std::unexpected(held.error());
    // Reached by an empty file, or by one whose size is an exact multiple of kChunk: 1,048,576
    // bytes give one full chunk and then none.
    if (*held == 0) break;
    hasher.update(std::span(buffer).first(*held));
    // Bytes are added as they are hashed and not taken back if a later read fails or the run is
    // stopped.
    counter.fetch_add(*held);
    // Tested before the stop token, so a file whose short last chunk is already hashed still gives
    // its digest even when a stop came in meanwhile.
    if (*held < buffer.size()) break;
    if (stop.stop_requested()) {
      return std::unexpected(IoError::with(std::make_error_code(std::errc::operation_canceled),
                                           "the verification was stopped"));
    }
  }
  return hasher.finish();
}

std::expected<Hash, IoError> digest_counted(const std::filesystem::path& path, Algo algo,
                                            std::atomic<std::uint64_t>& counter) {
  // An empty stop token has no source behind it, so stop_requested is always false.
  return digest_until(path, algo, counter, {});
}

std::expected<bool, IoError> matches_counted(const std::filesystem::path& path,
                                             const Hash& expected,
                                             std::atomic<std::uint64_t>& counter) {
  auto digest = digest_counted(path, expected.algo, counter);
  if (!digest) return std::unexpected(digest.error());
  // Comparing the bytes is enough, as the digest was computed with expected.algo.
  return digest->value == expected.value;
}

}  // namespace jvr_engine::verify
