#pragma once
// The little of OpenPGP that a detached release signature needs: ASCII armour, packet framing,
// version-4 RSA and Ed25519 keys and version-4 binary-document signatures over SHA-256 or
// SHA-512. Anything else, and every malformed input, reads as "not signed".

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace jvr_tools {

// Whether `signature` is a valid signature over `data` by one of the keys of `key_text`.
bool signed_by(std::string_view key_text, std::span<const std::uint8_t> data,
               std::span<const std::uint8_t> signature);

namespace openpgp {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::string_view kPublicKeyLabel = "PUBLIC KEY BLOCK";
inline constexpr std::string_view kSignatureLabel = "SIGNATURE";

// The binary form of armoured input (binary input unchanged); none when it is malformed or
// its checksum differs.
std::optional<std::vector<std::uint8_t>> unarmor(Bytes input, std::string_view label);

struct Packet {
  std::uint8_t tag = 0;
  Bytes body;  // into the input
};
// The packets of the input, which must end exactly with the last one.
std::optional<std::vector<Packet>> packets(Bytes bytes);

struct Rsa {
  std::vector<std::uint8_t> n;
  std::vector<std::uint8_t> e;
};
struct Ed25519 {
  std::array<std::uint8_t, 32> point{};
};

struct PublicKey {
  std::variant<Rsa, Ed25519> material;
  std::array<std::uint8_t, 20> fingerprint{};
  // Unix seconds from which the key no longer signs, from its self-signatures; none: never.
  std::optional<std::int64_t> expires_at;

  std::array<std::uint8_t, 8> key_id() const;
};

// The usable keys of a key block in its order; none when the block does not read or does not
// start with a primary key.
std::optional<std::vector<PublicKey>> public_keys(Bytes key_block);

// A cursor over bytes.
class Reader {
 public:
  explicit Reader(Bytes bytes) : bytes_(bytes) {}
  std::optional<std::uint8_t> octet();
  std::optional<std::uint32_t> be(std::size_t width);
  std::optional<Bytes> take(std::size_t count);
  // A multiprecision integer whose bit count is exactly its value's bit length.
  std::optional<Bytes> mpi();
  std::size_t left() const { return bytes_.size() - at_; }
  Bytes rest() const { return bytes_.subspan(at_); }

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

struct Signature {
  std::uint8_t public_key_algorithm = 0;
  std::uint8_t hash_algorithm = 0;
  std::vector<std::uint8_t> hashed_part;
  std::array<std::uint8_t, 2> left16{};
  std::vector<std::vector<std::uint8_t>> mpis;
  std::optional<std::uint32_t> created;
  std::uint32_t expires_after = 0;
  std::optional<std::array<std::uint8_t, 8>> issuer_key_id;
  std::optional<std::array<std::uint8_t, 20>> issuer_fingerprint;

  // Reads one subpacket area into this signature; false when it is malformed or holds an
  // unknown critical subpacket.
  bool subpackets(Bytes area, bool hashed);
};

// The one binary-document signature of the input (armoured or binary).
std::optional<Signature> read_signature(Bytes input);

// Zero bytes in front up to `width`; none when the input is longer.
std::optional<std::vector<std::uint8_t>> left_pad(Bytes bytes, std::size_t width);

// CRC-24 of the armour checksum.
std::uint32_t crc24(Bytes bytes);

}  // namespace openpgp
}  // namespace jvr_tools
