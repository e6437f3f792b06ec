#include "jvr_engine/verify/verify_part.hpp"

#include <asio/cancellation_state.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "jvr_engine/rt/runtime.hpp"
#include "verify/digest_file.hpp"
#include "verify/permits.hpp"

namespace jvr_engine::verify {
namespace {

using failure::Error;
using jvr_platform::IoError;

// Verification comes before the rename, so the bytes are still in the part file.
std::filesystem::path part_file(const std::filesystem::path& dest) {
  auto part = dest;
  part += ".jvr.part";
  return part;
}

// One hashing on the blocking pool and the task that waits for it.
struct Job {
  explicit Job(const asio::any_io_executor& executor) : wake(executor, 1) {}
  std::mutex mutex;
  std::optional<std::expected<Hash, IoError>> result;
  std::stop_source stop;
  // A wake-up call; the flag means nothing (Asio 1.22 cannot make a channel of error_code alone).
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> wake;
};

void start(std::shared_ptr<Job> job, std::shared_ptr<RunProgress> run, std::filesystem::path part,
           Algo algo, Permits::Permit permit) {
  asio::post(rt::blocking_pool(),
             [job = std::move(job), run = std::move(run), part = std::move(part), algo,
              permit = std::move(permit)]() mutable {
               // The turn is given back only when this thread is done with the file, even when the
               // run stopped waiting long before.
               const Permits::Permit held = std::move(permit);
               std::optional<std::expected<Hash, IoError>> result;
               try {
                 result.emplace(digest_until(part, algo, run->hashed(), job->stop.get_token()));
               } catch (...) {
                 std::fputs("verifier panicked\n", stderr);
                 std::abort();
               }
               {
                 std::lock_guard lock(job->mutex);
                 job->result = std::move(result);
               }
               job->wake.try_send(asio::error_code{}, true);
             });
}

}  // namespace

asio::awaitable<std::expected<void, Error>> verify_part(std::filesystem::path dest,
                                                        std::optional<Hash> expected,
                                                        std::shared_ptr<RunProgress> run) {
  run->every_byte_in();
  if (!expected) co_return std::expected<void, Error>{};
  run->verifying();
  const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  const auto cancelled = [&state] { return state.cancelled() != asio::cancellation_type::none; };
  auto acquiring = verification_permits().acquire();
  auto permit = co_await std::move(acquiring);
  if (!permit) co_return std::unexpected(Error(Error::Cancelled{}));

  run->hashed().store(0);
  auto job = std::make_shared<Job>(co_await asio::this_coro::executor);
  start(job, run, part_file(dest), expected->algo, std::move(*permit));

  // However the wait ends, a hashing nobody waits for any more stops at its next chunk: the
  // hashing thread is a thread edge, so it takes a stop token, not a slot.
  struct StopOnExit {
    Job& job;
    ~StopOnExit() { job.stop.request_stop(); }
  } stop_on_exit{*job};
  std::optional<std::expected<Hash, IoError>> result;
  for (;;) {
    {
      std::lock_guard lock(job->mutex);
      if (job->result) result = std::move(job->result);
    }
    if (result) break;
    if (cancelled()) co_return std::unexpected(Error(Error::Cancelled{}));
    asio::error_code failed;  // the slot fired: looked at above
    co_await job->wake.async_receive(asio::redirect_error(asio::use_awaitable, failed));
  }

  if (!*result) {
    if (cancelled()) co_return std::unexpected(Error(Error::Cancelled{}));
    co_return std::unexpected(Error::from(std::move(result->error())));
  }
  const std::string algo(name(expected->algo));
  if ((*result)->value != expected->value) {
    co_return std::unexpected(Error(Error::ChecksumMismatch{algo}));
  }
  run->event("Checksum verified (" + algo + ")");
  co_return std::expected<void, Error>{};
}

}  // namespace jvr_engine::verify
