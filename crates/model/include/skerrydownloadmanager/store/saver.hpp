#pragma once
// Writes files on a named thread of its own so the UI thread never waits for the disk. Only
// the newest pending write is kept: a burst of changes costs one write.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "jvr_platform/io_error.hpp"
#include "kiln_tasks/fault.hpp"
#include "skerrydownloadmanager/store/encoded.hpp"

namespace skerrydownloadmanager::store {

class Saver {
 public:
  // Takes the bytes in pieces as they were queued.
  using Write =
      std::function<jvr_platform::IoResult<void>(const std::filesystem::path&, const Encoded&)>;

  // The newest finished write's result: saved (no error) or the failure's text.
  struct Outcome {
    std::optional<std::string> error;
    // The number queue gave the write that ended: every write handed over up to it is in it.
    std::uint64_t sequence = 0;
    bool operator==(const Outcome&) const = default;
  };

  // Starts the writer thread named `name`. A write that throws ends the thread: every write
  // handed over fails with the fault's text, and flush no longer waits.
  static Saver writing(kiln_tasks::Place name, Write write);

  // Hands over a write; a pending one that has not started is dropped. Never waits for disk.
  // The write's number, counting from 1.
  std::uint64_t queue(std::filesystem::path path, std::string bytes);
  // The same for bytes in pieces, which the writer thread joins; they may still be coming
  // (`Encoded::handed_on`), and a write whose pieces were abandoned ends without a result.
  std::uint64_t queue(std::filesystem::path path, Encoded bytes);
  // Returns when nothing is pending and no write runs (at once when there is no thread).
  void flush();
  // flush with a limit: false when a write is still pending or running when it passes.
  bool flush_for(std::chrono::steady_clock::duration limit);
  // Takes the newest result not yet taken; none when no write ended since the last look.
  std::optional<Outcome> outcome();

 private:
  struct Core;
  struct Thread;
  static void run(std::stop_token stop, const std::shared_ptr<Core>& core);
  std::shared_ptr<Core> core_;
  std::shared_ptr<Thread> thread_;  // the owner's: the last copy stops and joins the thread
};

}  // namespace skerrydownloadmanager::store
