/*
 * Lets one install run per program folder and hands its result to everyone who asked meanwhile.
 * The first caller for a folder registers a flight, takes the folder's lock file on a worker and
 * runs the install; later callers in the process find the same flight and sleep on a channel. When
 * the install ends, by value or by exception, the flight is taken off the map, given its result,
 * and its sleepers are woken.
 */
#include "install/one_at_a_time.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "jvr_tools/chosen.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_tools {
namespace {

using Wake = asio::experimental::concurrent_channel<void(asio::error_code, int)>;

// Shared by the first caller and those waiting; lock guards both other fields. Once result is set
// it is not changed, and nobody joins waiting any more.
struct Flight {
  std::mutex lock;
  std::optional<InstallResult> result;
  std::vector<std::shared_ptr<Wake>> waiting;
};

// The installs running in this process, by program folder.
class Flights {
 public:
  // The flight of the folder, and whether the caller starts it.
  std::pair<std::shared_ptr<Flight>, bool> join(const std::string& key) {
    std::lock_guard hold(lock_);
    auto& slot = flights_[key];
    if (slot) return {slot, false};
    slot = std::make_shared<Flight>();
    return {slot, true};
  }
  void leave(const std::string& key) {
    // Waiters hold their own shared pointer, so erasing the entry does not end the flight under
    // them.
    std::lock_guard hold(lock_);
    flights_.erase(key);
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<Flight>> flights_;
};

Flights& flights() {
  static Flights all;
  return all;
}

void land(Flights& all, const std::string& key, Flight& flight, InstallResult result) {
  // Leaving comes first, so a caller arriving from here on starts a fresh install instead of being
  // handed a finished one.
  all.leave(key);
  std::lock_guard hold(flight.lock);
  flight.result = std::move(result);
  for (const auto& wake : flight.waiting)
    wake->try_send(asio::error_code(), 0);
  flight.waiting.clear();
}

// Holds `<program folder>/.install.lock` while the install runs; waits for another process's.
jvr_platform::UniqueFd lock_folder(const std::filesystem::path& program_folder) {
  std::error_code ec;
  std::filesystem::create_directories(program_folder, ec);
  auto opened = kiln_os::open_own(program_folder / ".install.lock", O_RDWR | O_CREAT, 0644);
  if (!opened) return {};
  jvr_platform::UniqueFd file = std::move(*opened);
  // A signal can interrupt the wait for the lock, in which case the wait starts again.
  while (::flock(file.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  return file;
}

// Not a coroutine: the folder is the worker closure's own, outside any coroutine frame.
asio::awaitable<jvr_platform::UniqueFd> lock_in_worker(std::filesystem::path folder) {
  return jvr_engine::rt::blocking([folder = std::move(folder)] { return lock_folder(folder); });
}

}  // namespace

asio::awaitable<InstallResult> one_at_a_time(std::filesystem::path program_folder,
                                             Install install) {
  Flights& all = flights();
  // Normalised as text only, so that tools/./yt-dlp and tools/yt-dlp share one flight.
  const std::string key = program_folder.lexically_normal().string();
  const auto joined = all.join(key);
  const std::shared_ptr<Flight> flight = joined.first;
  const bool first = joined.second;
  if (!first) {
    // Room for one message lets land send before this caller has begun to receive; with no room
    // that wake-up would be lost.
    auto wake = std::make_shared<Wake>(co_await asio::this_coro::executor, 1);
    {
      std::lock_guard hold(flight->lock);
      // The install may have landed between join and this lock. Checking and queueing under the
      // same lock leaves no gap in which a wake-up is missed.
      if (flight->result) co_return *flight->result;
      flight->waiting.push_back(wake);
    }
    co_await wake->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
    std::lock_guard hold(flight->lock);
    co_return *flight->result;
  }
  try {
    jvr_platform::UniqueFd held = co_await lock_in_worker(program_folder);
    InstallResult result = co_await install();
    land(all, key, *flight, result);
    co_return result;
  } catch (...) {
    // Waiters must be released on an exception too, or they would sleep for good; they get an Io
    // error while the first caller gets the exception itself.
    land(all, key, *flight,
         std::unexpected(Error::Io{jvr_platform::IoError::with(
             std::make_error_code(std::errc::operation_canceled), "the install stopped")}));
    throw;
  }
}

asio::awaitable<InstallResult> chosen_or_install(std::filesystem::path tools, Kind kind,
                                                 Install install) {
  // A choice that is already there is returned without touching the flight map or the lock file.
  if (auto picked = chosen::chosen(tools, kind)) co_return *picked;
  const std::filesystem::path folder = tools / program_name(kind);
  co_return co_await one_at_a_time(folder, std::move(install));
}

}  // namespace jvr_tools
