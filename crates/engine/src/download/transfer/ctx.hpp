#pragma once
// The run context: everything a run's transfer needs once its first answer is known, shared by
// the drivers, the connection workers, the writers and the saver. Include only in asynchronous
// code: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/transfer/blocks.hpp"
#include "download/transfer/page_fill.hpp"
#include "download/transfer/part_file.hpp"
#include "download/transfer/part_writes.hpp"
#include "jvr_engine/browserlike/browser.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/redirect_policy.hpp"
#include "jvr_engine/download/scoping.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/rt/async_mutex.hpp"
#include "jvr_engine/state/validators.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// The request every connection sends.
struct Target {
  http::Headers headers;  // without Range
  url::Url url;           // the final address
  std::optional<std::vector<std::uint8_t>> body;
  std::uint64_t generation = 0;  // raised by each refresh of the address
};

// Wakes one waiter; a wake-up given while nobody waits is kept for the next wait. Safe to
// wake from any thread.
class Wake {
 public:
  Wake();
  ~Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;

  void notify();
  // Ends at the next wake-up (at once for a kept one); cancellable like any Asio wait.
  asio::awaitable<void> wait();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// An asynchronous mutex over the time of the last fruitless refresh: only its holder refreshes
// the address.
class RefreshGate {
 public:
  using Clock = std::chrono::steady_clock;

  class Held {
   public:
    std::optional<Clock::time_point>& last_refresh() { return gate_->last_refresh_; }

   private:
    friend class RefreshGate;
    Held(RefreshGate* gate, rt::AsyncMutex::Guard guard) : gate_(gate), guard_(std::move(guard)) {}
    RefreshGate* gate_;
    rt::AsyncMutex::Guard guard_;
  };

  // Waits for the gate; other holders wait here meanwhile.
  asio::awaitable<Held> lock();

 private:
  rt::AsyncMutex mutex_;
  std::optional<Clock::time_point> last_refresh_;
};

// What range requests are known to do.
enum class Ranges : std::uint8_t { NotKnown = 0, Work = 1, Refused = 2 };

// What the run learned before its transfer began; set once by the run, read by the connections.
struct RunStart {
  // The requested address and its headers, when the answer came from another address.
  std::optional<Origin> origin;
  std::shared_ptr<ftp::Site> ftp;
  std::optional<browserlike::Browser> browser;
  // The first answer was 206, or its Accept-Ranges lists "bytes".
  bool ranges_advertised = false;
  // A POST body goes to the final address and the first answer was not 206.
  bool posted_whole = false;
  bool expects_page = false;
  bool never_page = false;
};

struct Ctx : RunStart {
  // A copy of the run's options, after the run adjusted the connection count.
  Options options;
  // None for an FTP run, which asks no HTTP server.
  std::optional<DownloadClient> client;
  PartFile part;
  std::shared_ptr<Shared> shared;
  std::shared_ptr<AsGet> as_get;
  std::uint64_t size = 0;
  RefreshGate refresh_gate;
  // Fired on every 206 answer of a connection.
  Wake ranges_proven;
  std::atomic<Ranges> ranges{Ranges::NotKnown};
  // Writers of the part file take turns: on ext4 concurrent buffered writes to one file spin
  // on the inode's lock in the kernel, which costs more CPU than the writes themselves.
  std::shared_ptr<PartWrites> part_writes = std::make_shared<PartWrites>();
  // The part file's pages made ahead of its writes, where that pays (tmpfs); none elsewhere.
  std::shared_ptr<PageFill> page_fill;
  // The buffers the connections' writers fill, reused from one to another.
  std::shared_ptr<BlockPool> blocks = run_blocks(options.connections(), client.has_value());

  Ctx(Options options, std::optional<DownloadClient> client, PartFile part,
      std::shared_ptr<Shared> shared, std::shared_ptr<AsGet> as_get, std::uint64_t size,
      Target target, state::Validators validators);

  // A copy taken under the target lock.
  Target target() const;
  // Installs a refreshed address: headers, address and body replaced, the generation raised.
  void replace_target(http::Headers headers, url::Url url,
                      std::optional<std::vector<std::uint8_t>> body);
  state::Validators validators() const;
  // Runs change on the validators under their lock.
  template <class F>
  auto with_validators(F&& change) {
    std::lock_guard lock(validators_lock_);
    return change(validators_);
  }

  // Records once whether range requests work; only the first report touches the snapshot.
  void learn_ranges(bool works);
  // The server refused a start at an offset outright: ranges are out, whatever it announced.
  void refuse_ranges();

  // Asks the requested address again for a fresh final address. True when the connection
  // should simply try again (a new address is in place, also one another connection found).
  asio::awaitable<bool> refresh_target(std::uint64_t used_generation);

 private:
  mutable std::mutex target_lock_;
  Target target_;
  mutable std::mutex validators_lock_;
  state::Validators validators_;
};

// "bytes=0-{n - 1}": the first n bytes, n at least 1.
std::string range_value(std::uint64_t n);

struct ContentRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // inclusive
  std::optional<std::uint64_t> total;
  bool operator==(const ContentRange&) const = default;
};

// Reads Content-Range; BadRange with the header's text (empty when missing) when it is not
// "bytes start-end/total" or "bytes start-end/*".
std::expected<ContentRange, Error> parse_content_range(const http::Headers& headers);

}  // namespace jvr_engine::download
