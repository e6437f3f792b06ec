#include "download/retry.hpp"

namespace jvr_engine::download {
namespace {

// Two refusals at a count of connections make that count the host's limit.
constexpr std::uint32_t kRefusalsToLearn = 2;

// A broken transfer rather than a refused or vanished address.
bool lost_connection(const Error& error) {
  const auto* net = error.get_if<Error::Net>();
  return net != nullptr && net->kind != NetKind::Connect;
}

}  // namespace

bool refusal(const Error& e) {
  if (const auto* http = e.get_if<Error::Http>()) return http->error && http->error->connect;
  if (const auto* status = e.get_if<Error::Status>()) return status->code == 403;
  if (e.is<Error::Throttled>()) return true;
  if (const auto* ftp = e.get_if<Error::FtpReply>()) return ftp->code == 421 || ftp->code == 530;
  if (const auto* net = e.get_if<Error::Net>()) return net->kind == NetKind::Connect;
  return false;
}

bool asks_host_limits(const Error& error, const Failure& failure) {
  return !failure.first && failure.others > 0 && !error.is<Error::SlowConnection>() &&
         !error.is_fatal() && refusal(error);
}

Retry decide(const Error& error, const Failure& failure, const Options& options) {
  if (failure.first) {
    if (!error.transient() || failure.attempts > options.retries) return Retry::Fail;
    return Retry::Again;
  }
  if (error.is<Error::SlowConnection>()) return Retry::AtOnce;
  if (error.is_fatal()) return Retry::Fatal;
  if (const auto& seen = failure.refused;
      seen && seen->hits >= kRefusalsToLearn && seen->limit <= failure.others) {
    return Retry::Limited;
  }
  if (!lost_connection(error)) {
    if (error.is<Error::LinkExpired>()) return Retry::Fail;
    if (error.link_dead()) return Retry::Refresh;
  }
  if (failure.attempts > options.retries) return Retry::GiveUp;
  return Retry::Again;
}

}  // namespace jvr_engine::download
