// Handing a second start's command line to the copy that runs.
#include "skerrydownloadmanager/entry/handover.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "jvr_cli/output/emit.hpp"
#include "jvr_ipc/answer_kind.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_text/ascii.hpp"

namespace skerrydownloadmanager::entry {
namespace {

using namespace std::chrono_literals;
using Lock = std::expected<jvr_platform::UniqueFd, jvr_platform::LockRefusal>;

constexpr auto kUpdateLockEvery = 200ms;
constexpr auto kUpdateLockFor = 20s;

// After its own update the program waits for the old copy to let go instead of sending.
Lock lock_after_update() {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    auto lock = jvr_platform::instance_lock();
    if (lock || !lock.error().held || std::chrono::steady_clock::now() - start > kUpdateLockFor)
      return lock;
    std::this_thread::sleep_for(kUpdateLockEvery);
  }
}

// The running copy's word on the command: taken, or refused with its sentence.
struct Answered {
  std::optional<std::string> refusal;
};

std::expected<Answered, jvr_ipc::SendError> offer(const jvr_ipc::Command& command) {
  auto line = jvr_ipc::exchange(command);
  if (!line) return std::unexpected(line.error());
  if (jvr_ipc::answer_kind(*line) == jvr_ipc::AnswerKind::Ok) return Answered{};
  // An address is answered with its row, or with the wait for a magnet's file list.
  if (jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(*line)) return Answered{};
  if (auto refused = jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(*line))
    return Answered{std::move(refused->error)};
  return std::unexpected(
      jvr_ipc::SendError{jvr_ipc::SendError::Kind::Refused, line->empty() ? "no answer" : *line});
}

// Offered again while the copy that holds the lock is still opening its channel.
std::expected<Answered, jvr_ipc::SendError> offer_waiting(const jvr_ipc::Command& command) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto answered = offer(command);
    if (answered || std::chrono::steady_clock::now() - start >= jvr_ipc::client_limits::kRetryFor)
      return answered;
    std::this_thread::sleep_for(jvr_ipc::client_limits::kRetryEvery);
  }
}

HandOver handed(const Answered& answered) {
  if (answered.refusal) return {HandOver::Outcome::Refused, std::nullopt, *answered.refusal};
  return {HandOver::Outcome::Taken, std::nullopt, {}};
}

}  // namespace

HandOver hand_over(const std::vector<std::string>& args) {
  const std::optional<jvr_ipc::Command> startup = jvr_ipc::parse_args(args);
  // An empty command brings the running copy's window into view.
  const jvr_ipc::Command command = startup.value_or(jvr_ipc::Command{});
  const bool updated = std::ranges::any_of(
      args, [](const std::string& arg) { return kiln_text::ascii_lower(arg) == "/updated"; });

  Lock lock = std::unexpected(jvr_platform::LockRefusal{});
  if (updated) {
    lock = lock_after_update();
  } else {
    if (auto answered = offer(command)) return handed(*answered);
    if (command.exit) return {HandOver::Outcome::NothingToStop, std::nullopt, {}};
    lock = jvr_platform::instance_lock();
  }
  if (lock) return {HandOver::Outcome::Ours, std::move(*lock), {}};
  // No other copy runs when the lock file itself is what failed: nobody would answer.
  if (!lock.error().held) return {HandOver::Outcome::Unusable, std::nullopt, lock.error().why};

  // The copy that holds the lock may still be opening its channel.
  auto sent = offer_waiting(command);
  if (sent) return handed(*sent);
  return {HandOver::Outcome::NoAnswer, std::nullopt, sent.error().message()};
}

}  // namespace skerrydownloadmanager::entry
