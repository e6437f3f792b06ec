/*
 * Records for the account answers of AllDebrid, Premiumize and TorBox, each pairing JSON keys with
 * its members. The account check names them as the type its service readers should produce, then
 * turns them into the common status. Their defaults stand for an account that is not premium.
 */
#pragma once
// The services' answers about an account, read by the account check.

#include <cstdint>
#include <optional>
#include <string>

#include "jvr_debrid/answer.hpp"

namespace jvr_debrid::checked {

struct AllUser {
  std::string username;
  bool isPremium = false;
  // In Unix seconds: the check subtracts the present time from it to get the time left.
  std::int64_t premiumUntil = 0;
  static answer::Read<AllUser> read(const answer::Value& v) {
    return answer::record<AllUser>(v, answer::must("username", &AllUser::username),
                                   answer::may("isPremium", &AllUser::isPremium),
                                   answer::may("premiumUntil", &AllUser::premiumUntil));
  }
};
// AllDebrid puts the account one level down, under "user"; this record only peels off that level.
struct UserData {
  AllUser user;
  static answer::Read<UserData> read(const answer::Value& v) {
    return answer::record<UserData>(v, answer::must("user", &UserData::user));
  }
};
struct PremiumizeAccount {
  // Kept as raw JSON because the id may be a string or a number; the check turns either into text.
  answer::Value customer_id;
  std::optional<std::int64_t> premium_until;
  static answer::Read<PremiumizeAccount> read(const answer::Value& v) {
    return answer::record<PremiumizeAccount>(
        v, answer::may("customer_id", &PremiumizeAccount::customer_id),
        answer::may("premium_until", &PremiumizeAccount::premium_until));
  }
};
struct TorBoxUser {
  std::string email;
  std::int64_t plan = 0;
  // A date as text, which the check converts to Unix seconds before comparing it.
  std::optional<std::string> premium_expires_at;
  static answer::Read<TorBoxUser> read(const answer::Value& v) {
    return answer::record<TorBoxUser>(
        v, answer::may("email", &TorBoxUser::email), answer::may("plan", &TorBoxUser::plan),
        answer::may("premium_expires_at", &TorBoxUser::premium_expires_at));
  }
};

}  // namespace jvr_debrid::checked
