/*
 * Translates AllDebrid's error codes into the common faults and reads two of its answers, the
 * error body and the list of hosts. A code is looked up in a fixed table, and one that the table
 * lacks becomes an Other fault carrying the service's own text. The readers only pair JSON keys
 * with members and leave the reading to answer::record.
 */
#include "jvr_debrid/alldebrid.hpp"

#include <array>
#include <utility>

namespace jvr_debrid::alldebrid {
namespace {

using F = ServiceFault;

struct Code {
  std::string_view code;
  Fault fault;
};

// Built on the first call and shared by later ones; the language makes that first construction
// safe between threads. The size is part of the type, so a new row needs 28 raised in both places.
const std::array<Code, 28>& codes() {
  static const std::array<Code, 28> table = {{
      {"GENERIC", F::ServiceDown{}},
      {"MAINTENANCE", F::ServiceDown{}},
      {"LINK_ERROR", F::ServiceDown{}},
      {"DELAYED_INVALID_ID", F::ServiceDown{}},
      {"AUTH_BAD_AGENT", F::SignIn{}},
      {"AUTH_MISSING_AGENT", F::SignIn{}},
      {"AUTH_BAD_APIKEY", F::SignIn{}},
      {"AUTH_MISSING_APIKEY", F::SignIn{}},
      {"AUTH_BLOCKED", F::NeedsApproval{}},
      {"ACCOUNT_INVALID", F::AccountBlocked{}},
      {"AUTH_USER_BANNED", F::AccountBlocked{}},
      {"MUST_BE_PREMIUM", F::NotPremium{}},
      {"MAGNET_MUST_BE_PREMIUM", F::NotPremium{}},
      {"FREE_TRIAL_LIMIT_REACHED", F::NotPremium{}},
      {"LINK_HOST_FULL", F::HostDown{}},
      {"LINK_HOST_UNAVAILABLE", F::HostDown{}},
      {"LINK_TEMPORARY_UNAVAILABLE", F::HostDown{}},
      {"MAGNET_TOO_MANY", F::LimitReached{}},
      {"LINK_HOST_LIMIT_REACHED", F::LimitReached{}},
      {"MAGNET_TOO_MANY_ACTIVE", F::TooManyActive{}},
      {"LINK_TOO_MANY_DOWNLOADS", F::TooManyActive{}},
      {"NO_SERVER", F::IpRefused{}},
      {"MAGNET_NO_SERVER", F::IpRefused{}},
      {"LINK_DOWN", F::FileUnavailable{}},
      {"MAGNET_INVALID_ID", F::FileUnavailable{}},
      {"LINK_PASS_PROTECTED", F::PasswordNeeded{}},
      {"LINK_NOT_SUPPORTED", Fault::Unsupported{}},
      {"LINK_HOST_NOT_SUPPORTED", Fault::Unsupported{}},
  }};
  return table;
}

}  // namespace

answer::Read<ErrorBody> ErrorBody::read(const answer::Value& v) {
  return answer::record<ErrorBody>(v, answer::may("code", &ErrorBody::code),
                                   answer::may("message", &ErrorBody::message));
}

answer::Read<Domains> Domains::read(const answer::Value& v) {
  return answer::record<Domains>(v, answer::may("hosts", &Domains::hosts));
}

// Codes match exactly, case included. "LINK_DOWN" gives FileUnavailable and its message is
// dropped; an unlisted "X" with the message "busy" gives Other{"busy"}, and with an empty message
// Other{"X"}.
Fault fault_of(std::string_view code, std::string_view message) {
  for (const Code& c : codes()) {
    if (c.code == code) return c.fault;
  }
  return F::Other{std::string(message.empty() ? code : message)};
}

}  // namespace jvr_debrid::alldebrid
