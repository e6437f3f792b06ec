/*
 * Puts an unlock service's faults into words and decides which are worth another try. text gives
 * the user's sentence, debug a compact form with the variant's name and its data, and retry_wait
 * the pause before a retry. All three read the one variant in value_.
 */
#include "jvr_engine/unlock/service_fault.hpp"

#include <array>
#include <string_view>

namespace jvr_engine::unlock {

namespace {

// One overload per alternative and no catch-all, so a new alternative doesn't compile until it has
// a wording. Several sentences call the service "it" and so need its name shown beside them.
struct FaultText {
  std::string operator()(const ServiceFault::SignIn&) const { return "sign in again"; }
  std::string operator()(const ServiceFault::NeedsApproval&) const {
    return "allow this device first (the service sent an email)";
  }
  std::string operator()(const ServiceFault::AccountBlocked&) const {
    return "the account is locked or not activated";
  }
  std::string operator()(const ServiceFault::NotPremium&) const {
    return "this needs a premium account";
  }
  std::string operator()(const ServiceFault::HostDown&) const {
    return "the file host can't be reached through it right now";
  }
  std::string operator()(const ServiceFault::LimitReached&) const {
    return "the limit for this file host is used up for now";
  }
  std::string operator()(const ServiceFault::TooManyActive&) const {
    return "too many downloads at once";
  }
  std::string operator()(const ServiceFault::IpRefused&) const {
    return "it refuses this connection (a VPN or server address?)";
  }
  std::string operator()(const ServiceFault::FileUnavailable&) const {
    return "the file is gone or unavailable on the file host";
  }
  std::string operator()(const ServiceFault::FileRefused&) const {
    return "it won't give this file";
  }
  std::string operator()(const ServiceFault::PasswordNeeded&) const {
    return "the file is password-protected";
  }
  std::string operator()(const ServiceFault::TooManyRequests&) const {
    return "too many requests; slowing down";
  }
  std::string operator()(const ServiceFault::ServiceDown&) const { return "it isn't responding"; }
  std::string operator()(const ServiceFault::TorrentUnavailable&) const {
    return "the torrent can't be downloaded (nobody shares it, or its link can't be read)";
  }
  std::string operator()(const ServiceFault::UnsafeName& fault) const {
    return "a file's name can't be written safely: " + fault.name;
  }
  std::string operator()(const ServiceFault::Other& fault) const { return fault.text; }
};

// Indexed by the variant's index(), so the order must be that of its alternatives. The array's
// size rejects a surplus name, but a missing one would only leave an empty string at the end, and
// swapped names go unnoticed.
constexpr std::array<std::string_view, std::variant_size_v<ServiceFault::Variant>> kNames = {
    "SignIn",          "NeedsApproval",      "AccountBlocked", "NotPremium",
    "HostDown",        "LimitReached",       "TooManyActive",  "IpRefused",
    "FileUnavailable", "FileRefused",        "PasswordNeeded", "TooManyRequests",
    "ServiceDown",     "TorrentUnavailable", "UnsafeName",     "Other"};

// Escapes quotes and backslashes so that the end of the value stays clear: a"b becomes "a\"b".
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string wait_text(std::chrono::milliseconds wait) {
  // Whole seconds are shortened, others stay exact: 2000 gives "2s", 1500 gives "1500ms".
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + "s";
  return std::to_string(wait.count()) + "ms";
}

}  // namespace

std::string ServiceFault::debug() const {
  std::string out(kNames[value_.index()]);
  if (const auto* many = get_if<TooManyRequests>()) {
    // A missing wait reads "none", which keeps it apart from a wait of zero, "0s".
    out += "(" + (many->wait ? wait_text(*many->wait) : std::string("none")) + ")";
  } else if (const auto* name = get_if<UnsafeName>()) {
    out += "(" + quoted(name->name) + ")";
  } else if (const auto* other = get_if<Other>()) {
    out += "(" + quoted(other->text) + ")";
  }
  return out;
}

std::string ServiceFault::text() const {
  return std::visit(FaultText{}, value_);
}

// No value means that a retry isn't suggested; zero means that one is, without a wait named by the
// service. LimitReached is in the first group, TooManyRequests in the second even when it has no
// wait.
std::optional<std::chrono::milliseconds> ServiceFault::retry_wait() const {
  if (get_if<HostDown>() || get_if<TooManyActive>() || get_if<ServiceDown>()) {
    return std::chrono::milliseconds::zero();
  }
  if (const auto* many = get_if<TooManyRequests>()) {
    return many->wait.value_or(std::chrono::milliseconds::zero());
  }
  return std::nullopt;
}

}  // namespace jvr_engine::unlock
