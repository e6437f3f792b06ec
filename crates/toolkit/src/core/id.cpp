#include "jvr_toolkit/id.hpp"

namespace tk {

Id Id::Hasher::finish() const {
  // splitmix64's finaliser spreads FNV's weak low bits over the whole word.
  std::uint64_t z = state_ + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return Id::from_raw(z);
}

}  // namespace tk
