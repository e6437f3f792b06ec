#pragma once
// The command line as read: the global switches and one subcommand with its arguments.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_engine/verify/hash.hpp"

namespace jvr_cli {

class Cmd {
 public:
  struct Get {
    jvr_engine::url::Url url;
    std::filesystem::path output = ".";
    std::uint32_t connections = 8;
    std::vector<std::string> headers;
    std::optional<jvr_engine::verify::Hash> checksum;
    jvr_engine::dns::DnsChoice dns;
    std::optional<std::string> adapter;
    bool direct = false;
    bool operator==(const Get&) const = default;
  };
  struct Resume {
    std::filesystem::path state;
    std::uint32_t connections = 8;
    std::vector<std::string> headers;
    bool direct = false;
    bool operator==(const Resume&) const = default;
  };
  using Variant = std::variant<Get, Resume>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> Cmd(V&& value) : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  bool operator==(const Cmd&) const = default;

 private:
  Variant value_;
};

struct Cli {
  bool json = false;
  Cmd command;

  bool operator==(const Cli&) const = default;
};

}  // namespace jvr_cli
