/*
 * Unlocks a link at AllDebrid and returns the direct address with its name and size. The unlock
 * answer either holds the link at once or a delayed id, in which case wait_delayed polls until the
 * link is ready, the service gives up or the deadline passes. Both ways end in the same check of
 * the address by direct. One token serves the unlock call and all polls.
 */
#include <algorithm>
#include <chrono>

#include "heed.hpp"
#include "jvr_debrid/alldebrid.hpp"
#include "unlock.hpp"

namespace jvr_debrid {
namespace alldebrid {

answer::Read<Unlock> Unlock::read(const answer::Value& v) {
  return answer::record<Unlock>(
      v, answer::may("link", &Unlock::link), answer::may("filename", &Unlock::filename),
      answer::may("filesize", &Unlock::filesize), answer::may("delayed", &Unlock::delayed));
}

// Only status is required, since the wait can't decide anything without it.
answer::Read<Delayed> Delayed::read(const answer::Value& v) {
  return answer::record<Delayed>(v, answer::must("status", &Delayed::status),
                                 answer::may("time_left", &Delayed::time_left),
                                 answer::may("link", &Delayed::link));
}

asio::awaitable<std::expected<Delayed, Fault>> delayed(const Http& http, std::string token,
                                                       std::int64_t id) {
  Request request = http.post_form(*http.services().alldebrid.join("v4/link/delayed"),
                                   {{"id", std::to_string(id)}});
  Http::bearer(request, token);
  auto got = co_await http.send(ServiceKind::AllDebrid, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  co_return heed(http, ServiceKind::AllDebrid,
                 read<Delayed>(got->status, got->body, got->retry_after));
}

}  // namespace alldebrid

namespace unlocking {
namespace {

using namespace std::chrono_literals;

// The delayed link once the service has fetched the file; polled up to 600 s.
asio::awaitable<std::expected<std::string, Fault>> wait_delayed(const Http& http, std::string token,
                                                                std::int64_t id, Progress report) {
  const auto& clock = http.clock();
  // Fixed once before the loop, so the service's changing estimates can't extend it.
  const auto deadline = clock->now() + 600s;
  while (true) {
    auto poll = co_await alldebrid::delayed(http, token, id);
    if (!poll) co_return std::unexpected(std::move(poll.error()));
    // Status 2 ends the wait with the link and 3 ends it as unavailable, and any other value means
    // poll again. A missing link becomes empty text, which the caller hands to direct like any
    // other link.
    if (poll->status == 2) co_return poll->link.value_or("");
    if (poll->status == 3) co_return std::unexpected(Fault(ServiceFault::FileUnavailable{}));
    const auto now = clock->now();
    // Checked after the poll, so an answer that arrives at the deadline still counts.
    if (now >= deadline) co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
    // A negative estimate counts as zero. The pause is a quarter of the estimate, held between 5
    // and 600 s: 100 gives 25 s, 8 gives 5 s and 4000 gives 600 s.
    const std::int64_t left = std::max<std::int64_t>(poll->time_left, 0);
    if (report)
      report("AllDebrid is preparing the link (about " + std::to_string(left) + " s)", {});
    // No answer makes the wait outlive the deadline.
    const auto wait =
        std::chrono::seconds(std::max<std::int64_t>(std::min<std::int64_t>(left / 4, 600), 5));
    // Cut off at the deadline, so the last poll happens there and not after it.
    co_await clock->sleep_until(std::min(now + wait, deadline));
  }
}

}  // namespace

asio::awaitable<Result> all_debrid(Session& session, Url address, Progress report) {
  auto token = co_await session.token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  const Http& http = *session.http();
  Request request =
      http.post_form(*http.services().alldebrid.join("v4/link/unlock"), {{"link", address.str()}});
  Http::bearer(request, *token);
  auto got = co_await http.send(ServiceKind::AllDebrid, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  auto unlock = heed(http, ServiceKind::AllDebrid,
                     alldebrid::read<alldebrid::Unlock>(got->status, got->body, got->retry_after));
  // Only a fault of the unlock call goes through untaken_or. Faults from the token or the wait are
  // returned unchanged.
  if (!unlock) co_return untaken_or(std::move(unlock.error()));
  std::string link = unlock->link;
  // The delayed link replaces whatever the first answer had in link.
  if (unlock->delayed) {
    auto ready = co_await wait_delayed(http, *token, *unlock->delayed, std::move(report));
    if (!ready) co_return std::unexpected(std::move(ready.error()));
    link = std::move(*ready);
  }
  auto url = direct(link);
  if (!url) co_return std::unexpected(std::move(url.error()));
  Unlocked out;
  out.url = std::move(*url);
  out.name = usable_name(unlock->filename);
  // Zero or less leaves the size unset. A negative number would turn into a huge one in the cast.
  if (unlock->filesize > 0) out.size = static_cast<std::uint64_t>(unlock->filesize);
  co_return std::move(out);
}

}  // namespace unlocking
}  // namespace jvr_debrid
