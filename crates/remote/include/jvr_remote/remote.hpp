#pragma once
// The remote-control service the controller holds: one HTTPS port on the chosen local
// addresses, restarted when its configuration or the computer's addresses change.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/net/ip.hpp"
#include "jvr_ipc/server.hpp"
#include "jvr_remote/devices.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace jvr_remote {

inline constexpr std::uint16_t kDefaultPort = 8463;

struct Config {
  bool on = false;
  std::uint16_t port = kDefaultPort;
  std::string listen;              // empty: every local network address
  std::vector<std::string> hosts;  // extra Host names: lower case, trimmed, none empty

  bool operator==(const Config&) const = default;
};

struct SocketAddr {
  jvr_engine::net::IpAddr ip;
  std::uint16_t port = 0;

  // "192.168.1.20:8463", "[fd12::5]:8463".
  std::string to_string() const;
  bool operator==(const SocketAddr&) const = default;
};

namespace status {
struct Off {
  bool operator==(const Off&) const = default;
};
struct Listening {
  std::vector<SocketAddr> bound;  // in binding order
  bool operator==(const Listening&) const = default;
};
struct NoAddress {
  bool operator==(const NoAddress&) const = default;
};
struct PortTaken {
  std::uint16_t port = 0;
  bool operator==(const PortTaken&) const = default;
};
struct Failed {
  std::string error;
  bool operator==(const Failed&) const = default;
};
}  // namespace status

using Status = std::variant<status::Off, status::Listening, status::NoAddress, status::PortTaken,
                            status::Failed>;

// The page's texts in one language.
struct PageTexts {
  std::string lang;                          // the chosen catalog's tag
  std::map<std::string, std::string> texts;  // by key, in byte order
  bool rtl = false;
};
// The page's texts for an Accept-Language-like list of tags.
using TextsProvider = std::function<PageTexts(std::string_view lang)>;

struct Inner;

class Remote {
 public:
  // The service for the folder that keeps its certificate; starts nothing. The last copy of
  // the handle stops it, and keeps the runtime until then.
  static Remote make(std::filesystem::path dir, jvr_ipc::Sink sink,
                     std::shared_ptr<jvr_engine::rt::Runtime> runtime, TextsProvider texts = {});

  // Restarts on a Config that differs from the one in force, or on the first call.
  void apply(Config config) const;
  // Off until the first apply.
  Status status() const;
  // The addresses to show, "https://{ip}:{port}/", best first; empty unless listening.
  std::vector<std::string> urls() const;
  // The certificate's SHA-256 fingerprint since the first certificate load.
  std::optional<std::string> fingerprint() const;
  // How many restarts ran.
  std::uint64_t generation() const;

  // A copy of the paired devices, in pairing order.
  std::vector<devices::Device> devices() const;
  // Unpairs the device of that identifier.
  void remove(std::string_view id) const;
  // Offers a new 8-digit code for ten minutes and returns it.
  std::string start_pairing() const;
  void stop_pairing() const;
  struct Offer {
    std::optional<std::pair<std::string, std::chrono::steady_clock::duration>> code;  // left
    std::optional<std::string> paired;  // the name of the device that took the code
  };
  Offer pairing() const;

 private:
  struct Owner;
  explicit Remote(std::shared_ptr<Owner> owner) : owner_(std::move(owner)) {}
  std::shared_ptr<Owner> owner_;
};

}  // namespace jvr_remote
