/*
 * Turns what a service said of an account into one translated line, from the least known to the
 * most: premium not stated, free, premium without a time left, then whole days rounded down, so
 * 86399 seconds give 0 days.
 */
#include <string>

#include "jvr_debrid/check.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/debrid/signin.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::debrid {

std::string state_text(const jvr_debrid::AccountStatus& status) {
  constexpr std::int64_t kDay = 86400;
  if (!status.premium) return std::string(i18n::t("the service doesn't say whether it is premium"));
  if (!*status.premium) return std::string(i18n::t("free account: links need premium"));
  if (!status.left) return std::string(i18n::t("premium"));
  const std::string days = std::to_string(*status.left / kDay);
  return kiln_i18n::fill(i18n::t("premium, {days} days left"), {{"days", days}});
}

}  // namespace skerrydownloadmanager::debrid
