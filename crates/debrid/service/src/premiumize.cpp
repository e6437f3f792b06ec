/*
 * Reads Premiumize answers, maps the service's error codes to faults and lists the domains its
 * direct downloads cover.
 */
#include "jvr_debrid/premiumize.hpp"

#include <array>
#include <utility>

namespace jvr_debrid::premiumize {
namespace {

using F = ServiceFault;

struct Code {
  std::string_view code;
  Fault fault;
};

// Built on the first call, so the table does not depend on the order in which globals in different
// files are set up.
const std::array<Code, 11>& codes() {
  static const std::array<Code, 11> table = {{
      {"authentication_failed", F::SignIn{}},
      {"permission_denied", F::AccountBlocked{}},
      {"service_down", F::HostDown{}},
      {"service_limit_reached", F::LimitReached{}},
      {"account_limit_reached", F::LimitReached{}},
      {"not_found", F::FileUnavailable{}},
      {"rate_limit_reached", F::TooManyRequests{}},
      {"unknown_error", F::ServiceDown{}},
      {"transient_error", F::ServiceDown{}},
      {"link_generation_failed", F::ServiceDown{}},
      {"service_unsupported", Fault::Unsupported{}},
  }};
  return table;
}

}  // namespace

answer::Read<Status> Status::read(const answer::Value& v) {
  return answer::record<Status>(v, answer::must("status", &Status::status),
                                answer::may("message", &Status::message),
                                answer::may("code", &Status::code));
}

answer::Read<Services> Services::read(const answer::Value& v) {
  return answer::record<Services>(v, answer::may("directdl", &Services::directdl),
                                  answer::may("aliases", &Services::aliases));
}

std::vector<std::string> domains_of(const Services& services) {
  std::vector<std::string> out;
  for (const std::string& entry : services.directdl) {
    // An entry with a dot is a domain in itself; one without is just a key for its aliases.
    // "example.com" adds itself plus any aliases, "example" adds its aliases alone. Duplicates are
    // kept.
    if (entry.find('.') != std::string::npos) out.push_back(entry);
    if (auto aliases = services.aliases.find(entry); aliases != services.aliases.end()) {
      out.insert(out.end(), aliases->second.begin(), aliases->second.end());
    }
  }
  return out;
}

// The match is exact, case included. An unlisted code gives the service's message, or the code
// when there is no message.
Fault fault_of(std::string_view code, std::string_view message) {
  for (const Code& c : codes()) {
    if (c.code == code) return c.fault;
  }
  return F::Other{std::string(message.empty() ? code : message)};
}

}  // namespace jvr_debrid::premiumize
