#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tk {

// A 64-bit non-zero id hashed from a tagged little-endian encoding of its parts, so the same
// parts give the same id on every run and machine.
class Id {
 public:
  constexpr Id() = default;
  static constexpr Id from_raw(std::uint64_t v) { return Id{v == 0 ? 1 : v}; }

  template <typename... Parts>
  static Id of(const Parts&... parts) {
    Hasher h;
    (h.add(parts), ...);
    return h.finish();
  }
  // The parent's id is hashed first, as one part of its own kind.
  template <typename... Parts>
  static Id with(Id parent, const Parts&... parts) {
    return of(parent, parts...);
  }

  constexpr std::uint64_t value() const { return value_; }
  constexpr bool is_none() const { return value_ == 0; }
  constexpr bool operator==(const Id&) const = default;

  // The encoding: a tag byte per part, then its bytes; numbers as 8 little-endian bytes.
  class Hasher {
   public:
    void add(Id id) { tagged('d', id.value()); }
    void add(bool b) {
      byte('b');
      byte(b ? 1 : 0);
    }
    void add(std::string_view s) {
      tagged('s', s.size());
      for (char c : s)
        byte(static_cast<std::uint8_t>(c));
    }
    void add(const std::string& s) { add(std::string_view(s)); }
    void add(const char* s) { add(std::string_view(s)); }
    template <std::signed_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) void add(T v) {
      tagged('i', static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
    }
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) void add(T v) { tagged('u', static_cast<std::uint64_t>(v)); }
    template <std::floating_point T>
    void add(T v) {
      double d = static_cast<double>(v);
      if (d == 0) d = 0;  // -0 and 0 name the same key
      tagged('f', std::bit_cast<std::uint64_t>(d));
    }
    Id finish() const;

   private:
    void tagged(std::uint8_t tag, std::uint64_t v) {
      byte(tag);
      for (int i = 0; i < 8; ++i)
        byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void byte(std::uint8_t b) {
      state_ ^= b;
      state_ *= 0x100000001b3ULL;
    }
    std::uint64_t state_ = 0xcbf29ce484222325ULL;
  };

 private:
  constexpr explicit Id(std::uint64_t v) : value_(v) {}
  std::uint64_t value_ = 0;
};

}  // namespace tk

template <>
struct std::hash<tk::Id> {
  std::size_t operator()(tk::Id id) const noexcept { return static_cast<std::size_t>(id.value()); }
};
