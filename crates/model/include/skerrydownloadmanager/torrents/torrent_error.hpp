/*
 * Holds one reason a torrent failed as a variant, so a caller can branch on the kind and read the
 * details stored with it. A reason converts into the error by itself, get_if gives a pointer to
 * the asked kind or null, and equality compares kind and details together.
 */
#pragma once
// Why a torrent could not be added or run.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace skerrydownloadmanager::torrents {

class TorrentError {
 public:
  struct NotATorrent {
    bool operator==(const NotATorrent&) const = default;
  };
  struct UnsafeName {
    std::string name;
    std::string why;
    bool operator==(const UnsafeName&) const = default;
  };
  struct MetadataTimeout {
    bool operator==(const MetadataTimeout&) const = default;
  };
  // Not in the list.
  struct Unknown {
    bool operator==(const Unknown&) const = default;
  };
  // The torrent engine's own text.
  struct Engine {
    std::string text;
    bool operator==(const Engine&) const = default;
  };
  using Variant = std::variant<NotATorrent, UnsafeName, MetadataTimeout, Unknown, Engine>;

  // Not explicit, so a function returning TorrentError can simply return NotATorrent{}; the
  // constraint drops this constructor for values the variant cannot be built from.
  template <class V>
  requires std::is_constructible_v<Variant, V&&> TorrentError(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  bool operator==(const TorrentError&) const = default;

 private:
  Variant value_;
};

}  // namespace skerrydownloadmanager::torrents
