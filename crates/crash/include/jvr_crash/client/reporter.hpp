#pragma once
// The GUI program's connection to its crash monitor: it starts the monitor, then sends it the
// notes and pings over the monitor's socket.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "jvr_crash/protocol/notes.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_crash::client {

class Reporter {
 public:
  explicit Reporter(kiln_os::UniqueFd connection) : connection_(std::move(connection)) {}

  // Starts `program` as the monitor of this process and connects to it; none (logged) when it
  // does not start, ends first or does not listen within 5 seconds. A later monitor of the same
  // process (`round` 1, 2...) listens on a socket of its own beside the first one's.
  static std::shared_ptr<Reporter> start(const std::filesystem::path& program,
                                         const std::filesystem::path& data,
                                         std::uint32_t round = 0);

  // One note of `kind`; a failed send is dropped.
  void send(std::uint32_t kind, std::string_view payload) const;
  void session(const protocol::Session& note) const;
  // Sent only when it differs from the last state sent.
  void state(const protocol::AppState& note);
  void panic(const protocol::Panic& note) const;
  void freeze(const protocol::Freeze& note) const;
  // Returns once the monitor has handled everything sent before, or the connection failed.
  void ping() const;

  // The connection, for the crash hook's dump requests.
  int fd() const { return connection_.get(); }

 private:
  kiln_os::UniqueFd connection_;
  std::mutex last_mutex_;
  std::optional<protocol::AppState> last_;
};

}  // namespace jvr_crash::client
