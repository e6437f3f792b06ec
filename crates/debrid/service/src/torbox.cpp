/*
 * Turns TorBox's HTTP replies into plain data or a Fault that the rest of the crate understands. A
 * request goes through call, which sends it and hands status, body and retry time to read; read
 * opens the envelope and gives back its data or a fault. Error codes in the envelope are looked up
 * by fault_of in one fixed table. The outcome passes through heed on its way out, so a reply's
 * request to slow down is dealt with in one place.
 */
#include "jvr_debrid/torbox.hpp"
#include "heed.hpp"

#include <array>
#include <utility>

namespace jvr_debrid::torbox {
namespace {

using F = ServiceFault;

struct Code {
  std::string_view error;
  Fault fault;
};

// Built on the first call and shared afterwards. The row count is part of the type, so a new row
// needs a larger count in both places or it won't compile.
const std::array<Code, 18>& codes() {
  static const std::array<Code, 18> table = {{
      {"NO_AUTH", F::SignIn{}},
      {"BAD_TOKEN", F::SignIn{}},
      {"AUTH_ERROR", F::SignIn{}},
      {"PLAN_RESTRICTED_FEATURE", F::NotPremium{}},
      {"TEMPORARILY_DISABLED", F::HostDown{}},
      {"MONTHLY_LIMIT", F::LimitReached{}},
      {"COOLDOWN_LIMIT", F::LimitReached{}},
      {"DOWNLOAD_TOO_LARGE", F::LimitReached{}},
      {"ACTIVE_LIMIT", F::TooManyActive{}},
      {"LINK_OFFLINE", F::FileUnavailable{}},
      {"INVALID_LINK", F::FileUnavailable{}},
      {"ITEM_NOT_FOUND", F::FileUnavailable{}},
      {"BOZO_TORRENT", F::TorrentUnavailable{}},
      {"INVALID_HASH", F::TorrentUnavailable{}},
      {"UNKNOWN_ERROR", F::ServiceDown{}},
      {"DATABASE_ERROR", F::ServiceDown{}},
      {"DOWNLOAD_SERVER_ERROR", F::ServiceDown{}},
      {"UNSUPPORTED_SITE", Fault::Unsupported{}},
  }};
  return table;
}

}  // namespace

answer::Read<Envelope> Envelope::read(const answer::Value& v) {
  return answer::record<Envelope>(
      v, answer::may("success", &Envelope::success), answer::may("data", &Envelope::data),
      answer::may("detail", &Envelope::detail), answer::may("error", &Envelope::error));
}

answer::Read<Hoster> Hoster::read(const answer::Value& v) {
  return answer::record<Hoster>(v, answer::may("domains", &Hoster::domains));
}

// Codes match whole and case-sensitively, and a match drops the detail. An unlisted code
// "NEW_CODE" with detail "Try later" gives Other with "Try later"; with an empty detail it gives
// Other with "NEW_CODE". The text is copied, so the views need to live only for the call.
Fault fault_of(std::string_view error, std::string_view detail) {
  for (const Code& c : codes()) {
    if (c.error == error) return c.fault;
  }
  return F::Other{std::string(detail.empty() ? error : detail)};
}

std::expected<answer::Value, Fault> read(std::uint16_t status, std::string_view body,
                                         std::optional<std::uint64_t> retry_after) {
  // Judged before the body is parsed, so a 429 with an unreadable body still carries its retry
  // time.
  if (status == 429) return std::unexpected(Fault(too_many(retry_after)));
  auto envelope = answer::read_body<Envelope>(body);
  if (!envelope) return std::unexpected(unreadable_at(status));
  // The error code outranks the success flag: a reply with both is a failure. An empty code counts
  // as none and leaves the decision to success.
  if (envelope->error && !envelope->error->empty()) {
    return std::unexpected(fault_of(*envelope->error, envelope->detail));
  }
  if (envelope->success) return std::move(envelope->data);
  // Without success and without a code, the detail is all there is to tell, and it may be empty.
  return std::unexpected(Fault(F::Other{std::move(envelope->detail)}));
}

asio::awaitable<std::expected<answer::Value, Fault>> call(const Http& http, Request request) {
  auto got = co_await http.send(ServiceKind::TorBox, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  co_return heed(http, ServiceKind::TorBox, read(got->status, got->body, got->retry_after));
}

jvr_engine::url::Url url(const Services& services, std::string_view path) {
  // The paths are the operations' own constants, which always join.
  return services.torbox.join(path).value_or(services.torbox);
}

}  // namespace jvr_debrid::torbox
