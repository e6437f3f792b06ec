#pragma once
// Why a torrent could not be added or run: one error for every torrent operation.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace jvr_torrent {

class TorrentError {
 public:
  struct NotATorrent {
    bool operator==(const NotATorrent&) const = default;
  };
  // `path` joins its parts with "/"; `why` is one of the fixed reasons of the name rule.
  struct UnsafeName {
    std::string path;
    std::string_view why;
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

  template <class V>
  requires std::is_constructible_v<Variant, V&&> TorrentError(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  // The display text the command line prints.
  std::string text() const;
  // The variant's name with its data, for logs and test failures.
  std::string debug() const;

  bool operator==(const TorrentError&) const = default;

 private:
  Variant value_;
};

// An engine failure's plain display text, without its causes.
TorrentError engine(std::string_view text);

}  // namespace jvr_torrent
