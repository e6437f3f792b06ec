#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace jvr_engine::pac {

// One entry of a proxy auto-config answer.
class Route {
 public:
  // Connect without a proxy.
  struct Direct {
    bool operator==(const Direct&) const = default;
  };
  // A proxy: "http://", "https://", "socks4://" or "socks5://" and the host and port the script
  // named.
  struct Via {
    std::string address;
    bool operator==(const Via&) const = default;
  };
  using Variant = std::variant<Direct, Via>;

  Route() = default;
  template <class V>
  requires std::is_constructible_v<Variant, V&&> Route(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  bool is_direct() const { return std::holds_alternative<Direct>(value_); }

  bool operator==(const Route&) const = default;

 private:
  Variant value_;
};

// Which proxies the script's FindProxyForURL names for the address, in its order; an answer
// with nothing usable means Direct. The script runs in a process of its own (the runner
// skerrydownloadmanager-pac beside the program, or JVR_TEST_PAC_RUNNER) that is killed after
// 2 s of script time or 32 s in all, and whose heap is limited to 32 MiB. Successful answers are
// kept per script and address for the life of the process.
//
// Blocks the calling thread for the whole run. A failure gives the reason as one sentence to
// show (the engine's message for a script error, the time or memory limit that stopped it, a
// missing FindProxyForURL); failures are not kept, so the next call runs the script again.
std::expected<std::vector<Route>, std::string> routes(std::string_view script,
                                                      std::string_view address);

}  // namespace jvr_engine::pac
