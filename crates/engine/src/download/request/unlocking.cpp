#include "download/request/unlocking.hpp"

#include <string>
#include <utility>

namespace jvr_engine::download {

asio::awaitable<unlock::UnlockResult> unlock_noted(std::shared_ptr<const unlock::Unlocker> unlocker,
                                                   url::Url address,
                                                   std::shared_ptr<Shared> shared) {
  // Asked at each report: an unlocker may learn which service it goes through only on the way.
  unlock::Progress progress = [shared, unlocker](std::string_view text,
                                                 std::optional<float> fraction) {
    if (!shared) return;
    shared->event(std::string(text));
    ServiceProgress status{unlocker->name(), fraction ? 1u : 0u, fraction.value_or(0.0f)};
    shared->with_progress([&status](Snapshot& s) { s.service = std::move(status); });
  };
  unlock::Keep keep = [shared](const unlock::Kept& kept) {
    if (!shared) return;
    shared->with_progress([&kept](Snapshot& s) { s.kept_at_service.push_back(kept); });
  };
  auto unlocking =
      unlocker->unlock_keeping(std::move(address), std::move(progress), std::move(keep));
  unlock::UnlockResult result = co_await std::move(unlocking);
  if (shared) {
    shared->with_progress([](Snapshot& s) { s.service.reset(); });
    if (result && *result) shared->event(unlocker->noted(**result));
  }
  co_return result;
}

asio::awaitable<std::expected<std::optional<unlock::Unlocked>, Error>> unlock_origin(
    const Options& options, url::Url address, std::shared_ptr<Shared> shared) {
  using Result = std::expected<std::optional<unlock::Unlocked>, Error>;
  const bool web = address.scheme() == "http" || address.scheme() == "https";
  if (!options.unlocker || options.post || !web) co_return Result(std::nullopt);
  auto unlocker = options.unlocker;
  auto asking = unlock_noted(unlocker, std::move(address), std::move(shared));
  unlock::UnlockResult found = co_await std::move(asking);
  if (!found) {
    failure::Refusal refusal(failure::Refusal::Service{unlocker->name(), found.error()});
    co_return Result(std::unexpected(Error(Error::Refused{std::move(refusal)})));
  }
  co_return Result(std::move(*found));
}

}  // namespace jvr_engine::download
