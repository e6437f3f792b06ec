#pragma once
// FNV-1a, 64 bits: a quick and stable hash for names and keys that caches and files keep. Not
// for anything a stranger picks to collide.

#include <cstdint>
#include <string_view>

namespace kiln_text {

class Fnv1a {
 public:
  constexpr Fnv1a& add(std::string_view bytes) {
    for (const char c : bytes) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 0x100000001b3ULL;
    }
    return *this;
  }
  constexpr std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

constexpr std::uint64_t fnv1a(std::string_view bytes) {
  return Fnv1a{}.add(bytes).value();
}

}  // namespace kiln_text
