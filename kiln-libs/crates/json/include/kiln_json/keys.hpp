#pragma once
// A record's keys, spelled once: the pull reader's records, the tree form's records and their
// writers all index the one table.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace kiln_json {

// A record's keys in the order written; an enum of the same order indexes it.
template <std::size_t N>
struct Keys {
  std::array<std::string_view, N> names;

  // The index of a key, or N for one the record does not know. Keys mostly come in the order
  // written, so the one at `hint` is tried first.
  std::size_t find(std::string_view key, std::size_t hint = 0) const {
    if (hint < N && names[hint] == key) return hint;
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i].size() == key.size() && names[i] == key) return i;
    }
    return N;
  }
  template <class E>
  constexpr std::string_view operator[](E e) const {
    return names[static_cast<std::size_t>(e)];
  }
  constexpr std::size_t size() const { return N; }
  constexpr operator std::span<const std::string_view>() const { return names; }
};

// The keys of a record's member table, in its order.
template <class Member, std::size_t N>
constexpr Keys<N> keys_of(const std::array<Member, N>& members) {
  Keys<N> keys{};
  for (std::size_t i = 0; i < N; ++i)
    keys.names[i] = members[i].key;
  return keys;
}

}  // namespace kiln_json
