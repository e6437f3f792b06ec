/*
 * Splits OpenPGP data into packets and reads public keys and detached signatures from them; it
 * checks their form but verifies no signature. Reader is the base: its reads return nullopt
 * instead of passing the end. packets uses it to cut the input into bodies, which public_keys and
 * read_signature then take apart. Packet bodies are views into the input, which must outlive them,
 * while the keys and signatures built from them hold copies.
 */
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "jvr_tools/openpgp.hpp"

namespace jvr_tools::openpgp {
namespace {

constexpr std::array<std::uint8_t, 9> kEd25519Oid = {0x2B, 0x06, 0x01, 0x04, 0x01,
                                                     0xDA, 0x47, 0x0F, 0x01};

std::array<std::uint8_t, 20> key_fingerprint(Bytes body) {
  std::array<std::uint8_t, 20> out{};
  // The version 4 fingerprint is SHA-1 over 0x99, a two-octet length and the key body. key_of
  // keeps bodies under 65536 octets, so the length fits.
  const std::array<std::uint8_t, 3> head = {0x99, static_cast<std::uint8_t>(body.size() >> 8),
                                            static_cast<std::uint8_t>(body.size() & 0xFF)};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned int length = 0;
  if (ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
      EVP_DigestUpdate(ctx, head.data(), head.size()) == 1 &&
      EVP_DigestUpdate(ctx, body.data(), body.size()) == 1) {
    EVP_DigestFinal_ex(ctx, out.data(), &length);
  }
  EVP_MD_CTX_free(ctx);
  return out;
}

std::optional<PublicKey> key_of(Bytes body) {
  // Octet 0 is the version, 1 to 4 the creation time and 5 the algorithm. The key material starts
  // at octet 6, hence the minimum size.
  if (body.size() < 6 || body.size() >= 65536 || body[0] != 4) return std::nullopt;
  Reader reader(body.subspan(6));
  PublicKey key;
  if (body[5] == 1) {
    const auto n = reader.mpi();
    // e is read only after n succeeded, so the one test below covers both.
    const auto e = n ? reader.mpi() : std::nullopt;
    if (!e) return std::nullopt;
    key.material = Rsa{{n->begin(), n->end()}, {e->begin(), e->end()}};
  } else if (body[5] == 22) {
    const auto oid_length = reader.octet();
    if (!oid_length || *oid_length != kEd25519Oid.size()) return std::nullopt;
    const auto oid = reader.take(kEd25519Oid.size());
    if (!oid || !std::equal(oid->begin(), oid->end(), kEd25519Oid.begin())) return std::nullopt;
    const auto point = reader.mpi();
    // The point is a 0x40 prefix and 32 octets, and only the 32 are kept.
    if (!point || point->size() != 33 || (*point)[0] != 0x40) return std::nullopt;
    Ed25519 ed;
    std::copy(point->begin() + 1, point->end(), ed.point.begin());
    key.material = ed;
  } else {
    return std::nullopt;
  }
  // Octets left after the key material refuse the key.
  if (reader.left() != 0) return std::nullopt;
  key.fingerprint = key_fingerprint(body);
  return key;
}

// A subpacket's length as both the area and the new-format lengths write it.
std::optional<std::uint32_t> subpacket_length(Reader& reader) {
  const auto o = reader.octet();
  if (!o) return std::nullopt;
  if (*o < 192) return *o;
  if (*o == 255) return reader.be(4);
  const auto next = reader.octet();
  if (!next) return std::nullopt;
  // For the octets 200 and 10 this is 8 * 256 + 10 + 192 = 2250. Adding 192 makes the two-octet
  // range start where the one-octet range stops.
  return ((static_cast<std::uint32_t>(*o) - 192) << 8) + *next + 192;
}

// The key expiration time (seconds after the key's creation) that a self-signature's hashed
// area gives; 0 when it gives none.
std::uint32_t key_expiry_of(Bytes body) {
  if (body.size() < 6 || body[0] != 4) return 0;
  const std::uint8_t type = body[1];
  // Certifications of a user ID, subkey bindings and direct-key signatures can carry a key's
  // expiry; other types are ignored.
  if (!(type >= 0x10 && type <= 0x13) && type != 0x18 && type != 0x1F) return 0;
  Reader reader(body.subspan(4));
  const auto length = reader.be(2);
  const auto area = length ? reader.take(*length) : std::nullopt;
  if (!area) return 0;
  Reader sub(*area);
  std::uint32_t expiry = 0;
  while (sub.left() > 0) {
    const auto size = subpacket_length(sub);
    const auto packet = size && *size > 0 ? sub.take(*size) : std::nullopt;
    // A malformed subpacket ends the scan but keeps an expiry already found.
    if (!packet) return expiry;
    // The mask removes the critical bit from the type. If the subpacket appears more than once,
    // the last one counts.
    if (((*packet)[0] & 0x7F) == 9 && packet->size() == 5) {
      expiry = *Reader(packet->subspan(1)).be(4);
    }
  }
  return expiry;
}

}  // namespace

std::array<std::uint8_t, 8> PublicKey::key_id() const {
  std::array<std::uint8_t, 8> id{};
  std::copy(fingerprint.end() - 8, fingerprint.end(), id.begin());
  return id;
}

std::optional<std::uint8_t> Reader::octet() {
  if (left() < 1) return std::nullopt;
  return bytes_[at_++];
}

// The result has 32 bits, so width must not exceed 4 or the leading octets are lost.
std::optional<std::uint32_t> Reader::be(std::size_t width) {
  if (left() < width) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value = (value << 8) | bytes_[at_++];
  return value;
}

std::optional<Bytes> Reader::take(std::size_t count) {
  if (left() < count) return std::nullopt;
  const Bytes out = bytes_.subspan(at_, count);
  at_ += count;
  return out;
}

std::optional<Bytes> Reader::mpi() {
  const auto bits = be(2);
  if (!bits) return std::nullopt;
  const auto value = take((*bits + 7) / 8);
  if (!value) return std::nullopt;
  const std::size_t length =
      value->empty() ? 0
                     : 8 * value->size() - 8 + std::bit_width(static_cast<unsigned>((*value)[0]));
  // The stated bit count must match the value exactly. 17 bits take 3 octets, and the first must
  // be 1, since 8 * 3 - 8 + 1 = 17. A leading zero octet therefore fails, while a count of 0 gives
  // an empty value.
  if (length != *bits) return std::nullopt;
  return value;
}

std::optional<std::vector<Packet>> packets(Bytes bytes) {
  std::vector<Packet> out;
  Reader reader(bytes);
  while (reader.left() > 0) {
    const std::uint8_t header = *reader.octet();
    if ((header & 0x80) == 0) return std::nullopt;
    std::uint8_t tag = 0;
    std::optional<std::uint32_t> length;
    // The new format has a six-bit tag and variable lengths. The old one has a four-bit tag, and
    // its low two bits choose the width of the length.
    if ((header & 0x40) != 0) {
      tag = header & 0x3F;
      const auto o = reader.octet();
      if (!o) return std::nullopt;
      if (*o < 192) {
        length = *o;
      } else if (*o < 224) {
        const auto next = reader.octet();
        if (next) length = ((static_cast<std::uint32_t>(*o) - 192) << 8) + *next + 192;
      } else if (*o == 255) {
        length = reader.be(4);
      } else {
        // First octets from 224 to 254 announce a body sent in parts, which is not accepted.
        return std::nullopt;
      }
    } else {
      tag = (header >> 2) & 0x0F;
      switch (header & 0x03) {
        case 0:
          length = reader.be(1);
          break;
        case 1:
          length = reader.be(2);
          break;
        case 2:
          length = reader.be(4);
          break;
        default:
          // Length type 3 means a body of unstated length, which is refused too.
          return std::nullopt;
      }
    }
    if (!length) return std::nullopt;
    const auto body = reader.take(*length);
    if (!body) return std::nullopt;
    out.push_back({tag, *body});
  }
  return out;
}

// Reads the keys in packet order, because a signature packet belongs to the key before it. Keys of
// an unsupported kind are left out without failing the block, so the list can be empty.
std::optional<std::vector<PublicKey>> public_keys(Bytes key_block) {
  const auto list = packets(key_block);
  if (!list || list->empty() || list->front().tag != 6) return std::nullopt;
  std::vector<PublicKey> keys;
  // A key that expired signs nothing more; a primary key's end is its subkeys' end too.
  std::optional<std::int64_t> primary_end;
  std::int64_t created = 0;
  bool usable = false;
  for (const Packet& packet : *list) {
    // After a key that was left out, usable is false, so its signatures are not credited to the
    // previous key.
    if (packet.tag == 2 && usable) {
      if (const std::uint32_t expiry = key_expiry_of(packet.body); expiry != 0) {
        keys.back().expires_at = created + expiry;
        // Type 0x18 binds a subkey, so it does not set the primary key's end. A nonzero expiry
        // shows that the body is long enough to index.
        if (keys.size() == 1 && packet.body[1] != 0x18) primary_end = created + expiry;
      }
      continue;
    }
    if (packet.tag != 6 && packet.tag != 14) continue;
    auto key = key_of(packet.body);
    usable = key.has_value();
    if (!key) continue;
    // key_of accepted the body, so these four octets exist.
    created = *Reader(packet.body.subspan(1)).be(4);
    key->expires_at = packet.tag == 14 ? primary_end : std::nullopt;
    keys.push_back(std::move(*key));
  }
  for (PublicKey& key : keys) {
    // Caps each key at the primary's end: with a primary end of 1000, a key ending at 1500 is cut
    // to 1000 and one ending at 800 stays.
    if (primary_end && (!key.expires_at || *key.expires_at > *primary_end)) {
      key.expires_at = primary_end;
    }
  }
  return keys;
}

// Runs once for each area of a signature and fills the fields as it goes. After false, some fields
// may already be set, so the caller must drop the signature.
bool Signature::subpackets(Bytes area, bool hashed) {
  Reader reader(area);
  while (reader.left() > 0) {
    const auto length = subpacket_length(reader);
    if (!length || *length == 0) return false;
    const auto packet = reader.take(*length);
    if (!packet) return false;
    const bool critical = ((*packet)[0] & 0x80) != 0;
    const std::uint8_t type = (*packet)[0] & 0x7F;
    const Bytes data = packet->subspan(1);
    // The times count only from the hashed area, because the signature does not cover the other
    // one. A second creation time is refused.
    if (type == 2 && hashed) {
      if (data.size() != 4 || created) return false;
      created = Reader(data).be(4);
    } else if (type == 3 && hashed) {
      if (data.size() != 4) return false;
      expires_after = *Reader(data).be(4);
    } else if (type == 16) {
      if (data.size() != 8) return false;
      std::array<std::uint8_t, 8> id{};
      std::copy(data.begin(), data.end(), id.begin());
      issuer_key_id = id;
    } else if (type == 33) {
      // One octet for the key version, then the 20 of the fingerprint.
      if (data.size() != 21 || data[0] != 4) return false;
      std::array<std::uint8_t, 20> fingerprint{};
      std::copy(data.begin() + 1, data.end(), fingerprint.begin());
      issuer_fingerprint = fingerprint;
    } else if (critical) {
      return false;
    }
  }
  return true;
}

std::optional<Signature> read_signature(Bytes input) {
  const auto binary = unarmor(input, kSignatureLabel);
  if (!binary) return std::nullopt;
  const auto list = packets(*binary);
  if (!list || list->size() != 1 || list->front().tag != 2) return std::nullopt;
  const Bytes body = list->front().body;
  // Only version 4 signatures of type 0x00, made over a binary document, are read.
  if (body.size() <= 5 || body[0] != 4 || body[1] != 0x00) return std::nullopt;
  Signature signature;
  signature.public_key_algorithm = body[2];
  signature.hash_algorithm = body[3];
  Reader reader(body.subspan(4));
  const auto hashed_length = reader.be(2);
  const auto hashed = hashed_length ? reader.take(*hashed_length) : std::nullopt;
  if (!hashed) return std::nullopt;
  // Copies the start of the body through the end of the hashed area: four fixed octets, two length
  // octets and the area itself. These octets are part of what was signed, so they must stay
  // unchanged.
  signature.hashed_part.assign(body.begin(), body.begin() + 6 + *hashed_length);
  const auto unhashed_length = reader.be(2);
  const auto unhashed = unhashed_length ? reader.take(*unhashed_length) : std::nullopt;
  if (!unhashed) return std::nullopt;
  const auto left = reader.take(2);
  if (!left) return std::nullopt;
  signature.left16 = {(*left)[0], (*left)[1]};
  // The creation time is mandatory, and only the hashed area can supply it.
  if (!signature.subpackets(*hashed, true) || !signature.subpackets(*unhashed, false) ||
      !signature.created) {
    return std::nullopt;
  }
  // RSA (1) has one signature value and EdDSA (22) has two; other algorithms get 0 and are
  // refused.
  const std::size_t count = signature.public_key_algorithm == 1    ? 1
                            : signature.public_key_algorithm == 22 ? 2
                                                                   : 0;
  if (count == 0) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = reader.mpi();
    if (!value) return std::nullopt;
    signature.mpis.emplace_back(value->begin(), value->end());
  }
  if (reader.left() != 0) return std::nullopt;
  return signature;
}

// Restores a fixed width to a number stored without leading zeros: the octets 5 and 6 at width 4
// become 0, 0, 5, 6. Input wider than width gives nullopt and is not cut.
std::optional<std::vector<std::uint8_t>> left_pad(Bytes bytes, std::size_t width) {
  if (bytes.size() > width) return std::nullopt;
  std::vector<std::uint8_t> out(width - bytes.size(), 0);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace jvr_tools::openpgp
