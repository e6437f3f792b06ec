#pragma once
// The pairing code on offer and the limits on guessing it: one attempt a second from an
// address, five wrong ones from an address and twenty in all per code.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/net/ip.hpp"

namespace jvr_remote::pairing {

using Clock = std::chrono::steady_clock;
using jvr_engine::net::IpAddr;

inline constexpr auto kCodeLife = std::chrono::seconds(600);
inline constexpr auto kSpacing = std::chrono::seconds(1);
inline constexpr std::size_t kMaxAddresses = 256;
inline constexpr std::uint8_t kMissesPerAddress = 5;
inline constexpr std::uint8_t kMissesPerCode = 20;

struct Active {
  std::string code;  // 8 digits
  Clock::time_point expires;
  std::vector<std::pair<IpAddr, std::uint8_t>> misses;
  std::uint8_t wrong = 0;
};

namespace outcome {
struct Accepted {
  bool operator==(const Accepted&) const = default;
};
struct Wrong {
  std::uint8_t left = 0;
  bool operator==(const Wrong&) const = default;
};
struct NoCode {
  bool operator==(const NoCode&) const = default;
};
struct TooSoon {
  bool operator==(const TooSoon&) const = default;
};
}  // namespace outcome

using Outcome = std::variant<outcome::Accepted, outcome::Wrong, outcome::NoCode, outcome::TooSoon>;

struct Pairing {
  std::optional<Active> active;
  std::optional<std::string> paired;
  std::vector<std::pair<IpAddr, Clock::time_point>> attempts;

  // A new code of 8 random digits, valid for ten minutes from `now`.
  std::string start(Clock::time_point now);
  void stop();
  // Only the ASCII digits of `text` count; a wrong code answers the tries left to `address`.
  Outcome check(const IpAddr& address, std::string_view text, Clock::time_point now);
  void done(std::string name) { paired = std::move(name); }
  // The code and the time it has left, while it has some.
  std::optional<std::pair<std::string, Clock::duration>> shown(Clock::time_point now) const;
};

}  // namespace jvr_remote::pairing
