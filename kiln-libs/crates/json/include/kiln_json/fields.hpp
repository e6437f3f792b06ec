#pragma once
// The pieces every record reader and writer shares: a record's key table (written once, used
// by both), duplicate and missing member checks, optional values and paths.

#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kiln_json/keys.hpp"
#include "kiln_json/reader.hpp"
#include "kiln_json/writer.hpp"

namespace kiln_json {

inline constexpr std::string_view kBadPath = "path contains invalid UTF-8 characters";

// Which members of one object were read.
template <std::size_t N>
class Members {
 public:
  explicit Members(const Keys<N>& keys) : keys_(keys) {}

  // The member index of the next key, N for an unknown one (its value is skipped by the
  // caller); false at the object's end or on an error (a key given twice is one).
  bool next(Reader& r, std::size_t& index) {
    std::string_view key;
    while (r.next_key(key)) {
      index = keys_.find(key, hint_);
      if (index == N) {
        if (!r.skip()) return false;
        continue;
      }
      hint_ = index + 1;
      if (seen_.test(index)) return r.fail("duplicate field `" + std::string(key) + "`");
      seen_.set(index);
      return true;
    }
    return false;
  }

  template <class E>
  bool has(E e) const {
    return seen_.test(static_cast<std::size_t>(e));
  }

  // After the object: the first of the required members that was not given is an error.
  template <class E, std::size_t M>
  bool require(Reader& r, const std::array<E, M>& required) const {
    if (!r.ok()) return false;
    for (E e : required) {
      if (!has(e)) return r.fail("missing field `" + std::string(keys_[e]) + "`");
    }
    return true;
  }

 private:
  const Keys<N>& keys_;
  std::bitset<N> seen_;
  std::size_t hint_ = 0;
};

// null gives none; anything else is read by `read` into a value.
template <class T, class Read>
bool read_optional(Reader& r, std::optional<T>& out, Read read) {
  if (r.null()) {
    out.reset();
    return r.ok();
  }
  if (!r.ok()) return false;
  T value{};
  if (!read(r, value)) return false;
  out = std::move(value);
  return true;
}

inline bool read_text(Reader& r, std::string& out) {
  return r.string(out);
}
inline bool read_u64(Reader& r, std::uint64_t& out) {
  return r.u64(out);
}
inline bool read_bool(Reader& r, bool& out) {
  return r.boolean(out);
}
inline bool read_u32(Reader& r, std::uint32_t& out) {
  std::uint64_t n = 0;
  if (!r.u64(n)) return false;
  if (n > UINT32_MAX)
    return r.fail("invalid value: integer `" + std::to_string(n) + "`, expected u32");
  out = static_cast<std::uint32_t>(n);
  return true;
}
inline bool read_path(Reader& r, std::filesystem::path& out) {
  std::string text;
  if (!r.string(text)) return false;
  out = std::filesystem::path(std::move(text));
  return true;
}

inline void write_path(Writer& w, const std::filesystem::path& p) {
  if (invalid_utf8_at(p.native()) != std::string_view::npos) w.fail(std::string(kBadPath));
  w.string(p.native());
}

template <class T, class Write>
void write_optional(Writer& w, const std::optional<T>& v, Write write) {
  if (v) {
    write(w, *v);
  } else {
    w.null();
  }
}

inline void write_text(Writer& w, const std::string& s) {
  w.string(s);
}
inline void write_u64(Writer& w, std::uint64_t n) {
  w.u64(n);
}

}  // namespace kiln_json
