/*
 * Asks the accounts whether one of them takes a download's address, tells the user the outcome,
 * and gives back the options with the unlocker found.
 */
#include "jvr_cli/download/through_account.hpp"

#include <nlohmann/json.hpp>

#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/output/lines.hpp"

namespace jvr_cli {

asio::awaitable<jvr_engine::download::Options> through_account(
    jvr_engine::download::Options options, std::shared_ptr<const Accounts> accounts,
    jvr_engine::url::Url address, bool direct, bool json) {
  // The options go back as they came, without a question to the accounts.
  if (!accounts || direct) co_return options;
  AccountAnswer answer = co_await accounts->unlocker(std::move(address), options);
  std::shared_ptr<const jvr_engine::unlock::Unlocker> unlocker;
  // A failed question is only a warning: the unlocker stays null and the download's options are
  // still returned.
  if (const auto* failed = std::get_if<AccountAnswer::Failed>(&answer.value())) {
    print_err(warning_line(failed->message));
  } else if (const auto* through = std::get_if<AccountAnswer::Through>(&answer.value())) {
    unlocker = through->unlocker;
    if (unlocker) {
      if (json) {
        emit(through_object(unlocker->name()));
      } else {
        print(through_line(unlocker->name()));
      }
    }
  }
  // Runs for every answer, so an unlocker already in the options is replaced, by null if none was
  // found.
  options.unlocker = std::move(unlocker);
  co_return options;
}

}  // namespace jvr_cli
