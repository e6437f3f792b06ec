// Handing a second start's command line to the copy that runs.
#include "skerrydownloadmanager/entry/handover.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "jvr_cli/output/emit.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_text/ascii.hpp"

namespace skerrydownloadmanager::entry {
namespace {

using namespace std::chrono_literals;

constexpr auto kUpdateLockEvery = 200ms;
constexpr auto kUpdateLockFor = 20s;

// After its own update the program waits for the old copy to let go instead of sending.
std::optional<jvr_platform::UniqueFd> lock_after_update() {
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    if (auto lock = jvr_platform::instance_lock()) return lock;
    if (std::chrono::steady_clock::now() - start > kUpdateLockFor) return std::nullopt;
    std::this_thread::sleep_for(kUpdateLockEvery);
  }
}

}  // namespace

HandOver hand_over(const std::vector<std::string>& args) {
  const std::optional<jvr_ipc::Command> startup = jvr_ipc::parse_args(args);
  // An empty command brings the running copy's window into view.
  const jvr_ipc::Command command = startup.value_or(jvr_ipc::Command{});
  const bool updated = std::ranges::any_of(
      args, [](const std::string& arg) { return kiln_text::ascii_lower(arg) == "/updated"; });

  std::optional<jvr_platform::UniqueFd> lock;
  if (updated) {
    lock = lock_after_update();
  } else {
    if (jvr_ipc::send(command)) return {HandOver::Outcome::Taken, std::nullopt, {}};
    if (command.exit) return {HandOver::Outcome::NothingToStop, std::nullopt, {}};
    lock = jvr_platform::instance_lock();
  }
  if (lock) return {HandOver::Outcome::Ours, std::move(lock), {}};

  // The copy that holds the lock may still be opening its channel.
  auto sent = jvr_ipc::send_waiting(command);
  if (sent) return {HandOver::Outcome::Taken, std::nullopt, {}};
  return {HandOver::Outcome::NoAnswer, std::nullopt, sent.error().message()};
}

}  // namespace skerrydownloadmanager::entry
