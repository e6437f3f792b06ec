#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace jvr_engine::download {

// The proxy setting of one run.
class Proxy {
 public:
  // Connect directly.
  struct None {
    bool operator==(const None&) const = default;
  };
  // The proxy the system's settings give for each address.
  struct System {
    bool operator==(const System&) const = default;
  };
  struct Manual {
    std::string url;  // an http, https, socks4 or socks5 address with host and port
    std::optional<std::pair<std::string, std::string>> login;  // user name, password
    bool http = false;                                         // used for plain-HTTP addresses
    bool https = false;                                        // used for HTTPS addresses
    bool operator==(const Manual&) const = default;
  };
  // A proxy auto-config script, run for each address.
  struct Pac {
    std::shared_ptr<const std::string> script;
    bool operator==(const Pac& other) const;
  };
  using Variant = std::variant<None, System, Manual, Pac>;

  Proxy() = default;
  template <class V>
  requires std::is_constructible_v<Variant, V&&> Proxy(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  bool operator==(const Proxy&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_engine::download
