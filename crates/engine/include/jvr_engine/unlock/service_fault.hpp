#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace jvr_engine::unlock {

// Why a link unlocker would not unlock; each text goes verbatim into the user's error.
class ServiceFault {
 public:
  struct SignIn {
    bool operator==(const SignIn&) const = default;
  };
  struct NeedsApproval {
    bool operator==(const NeedsApproval&) const = default;
  };
  struct AccountBlocked {
    bool operator==(const AccountBlocked&) const = default;
  };
  struct NotPremium {
    bool operator==(const NotPremium&) const = default;
  };
  struct HostDown {
    bool operator==(const HostDown&) const = default;
  };
  struct LimitReached {
    bool operator==(const LimitReached&) const = default;
  };
  struct TooManyActive {
    bool operator==(const TooManyActive&) const = default;
  };
  struct IpRefused {
    bool operator==(const IpRefused&) const = default;
  };
  struct FileUnavailable {
    bool operator==(const FileUnavailable&) const = default;
  };
  struct FileRefused {
    bool operator==(const FileRefused&) const = default;
  };
  struct PasswordNeeded {
    bool operator==(const PasswordNeeded&) const = default;
  };
  struct TooManyRequests {
    std::optional<std::chrono::milliseconds> wait;  // what the service asked for
    bool operator==(const TooManyRequests&) const = default;
  };
  struct ServiceDown {
    bool operator==(const ServiceDown&) const = default;
  };
  struct TorrentUnavailable {
    bool operator==(const TorrentUnavailable&) const = default;
  };
  struct UnsafeName {
    std::string name;
    bool operator==(const UnsafeName&) const = default;
  };
  struct Other {
    std::string text;
    bool operator==(const Other&) const = default;
  };
  using Variant =
      std::variant<SignIn, NeedsApproval, AccountBlocked, NotPremium, HostDown, LimitReached,
                   TooManyActive, IpRefused, FileUnavailable, FileRefused, PasswordNeeded,
                   TooManyRequests, ServiceDown, TorrentUnavailable, UnsafeName, Other>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> ServiceFault(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  std::string text() const;
  // The variant's name, with a carried value in parentheses: "TooManyRequests(7s)",
  // "Other(\"cancelled\")".
  std::string debug() const;

  // How long to wait before trying again (zero: the engine's back-off decides), or none when
  // trying again is pointless.
  std::optional<std::chrono::milliseconds> retry_wait() const;

  bool operator==(const ServiceFault&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_engine::unlock
