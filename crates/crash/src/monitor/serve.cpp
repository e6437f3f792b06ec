/*
 * Listens on a Unix socket for the watched program, answers its frames and writes a minidump when
 * asked. serve() polls the listener and its clients on one thread, and serve_frame() handles a
 * single frame, passing notes and dump results to Handler, which keeps the notes and sends the
 * events. A client is accepted only if the kernel names the parent as its process. Serving ends
 * when the last client is dropped or poll() fails, and the socket file is removed either way.
 */
#include "jvr_crash/monitor/serve.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "jvr_crash/dump/wire.hpp"
#include "jvr_crash/dump/writer.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/paths.hpp"
#include "kiln_os/io_error.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_crash::monitor {
namespace {

namespace fs = std::filesystem;
using protocol::Kind;
using protocol::Notes;

spdlog::logger& server_log() {
  return logs::logger("jvr_crash::monitor");
}

enum class Loop { Continue, End };

// What the server decides; it calls one operation at a time, on its own thread.
class Handler {
 public:
  Handler(fs::path crashes, Sender events) : crashes_(std::move(crashes)), events_(events) {}

  // Returns a copy made under the lock, so that callers can read it or move from it without
  // holding the mutex.
  Notes notes() {
    const std::lock_guard lock(notes_mutex_);
    return notes_;
  }
  void send(Event event) {
    const std::lock_guard lock(events_mutex_);
    events_.send(std::move(event));
  }

  std::expected<NewFile, std::string> create_minidump_file() {
    std::error_code error;
    // True only when the folder was newly made, so the permissions of an existing folder are left
    // alone. A new one is opened to its owner only.
    if (fs::create_directories(crashes_, error))
      fs::permissions(crashes_, fs::perms::owner_all, error);
    if (error) return std::unexpected(error.message());
    // The file name carries the kind, so the panic or freeze note must have arrived before the
    // dump request.
    return create_new(crashes_, stem(notes().dump_kind()), ".dmp");
  }

  Loop on_minidump_created(const fs::path& path, const std::expected<void, std::string>& written) {
    // Snapshot and kind are taken before dump_done() changes the notes, so the event describes the
    // state the dump was made in.
    Notes snapshot = notes();
    const Kind kind = snapshot.dump_kind();
    {
      const std::lock_guard lock(notes_mutex_);
      notes_.dump_done();
    }
    if (written) {
      server_log().info("crash monitor: {} dump at {}", protocol::word(kind), path.string());
      send(Dumped{std::move(snapshot), path, kind});
    } else {
      server_log().error("crash monitor: the dump failed: {}", written.error());
      send(DumpFailed{std::move(snapshot), written.error(), kind});
    }
    {
      const std::lock_guard lock(notes_mutex_);
      // The panic belongs to this dump alone. Left in place, it would make dump_kind() call each
      // later dump a panic.
      notes_.panic.reset();
    }
    return Loop::Continue;
  }

  void on_message(std::uint32_t kind, std::string_view payload) {
    {
      const std::lock_guard lock(notes_mutex_);
      notes_.take(kind, payload);
    }
    // Sent after the note is stored and its lock released, so the notes already show the answer
    // when the event arrives.
    if (kind == protocol::kAnswersAgainNote) send(AnswersAgain{});
  }

  Loop on_client_disconnected(std::size_t left) {
    if (left > 0) return Loop::Continue;
    Notes snapshot = notes();
    // Read out first, because the snapshot is moved from before the second value of Gone is set.
    const bool closing = snapshot.closing;
    send(Gone{std::move(snapshot), closing});
    return Loop::End;
  }

 private:
  fs::path crashes_;
  std::mutex notes_mutex_;
  Notes notes_;
  std::mutex events_mutex_;
  Sender events_;
};

std::expected<sockaddr_un, std::string> address_of(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An equal length is refused too, which leaves room for the closing zero: a field of 108 bytes
  // takes a path of at most 107. The zeroed address supplies that byte.
  if (socket.native().size() >= sizeof address.sun_path)
    return std::unexpected(socket.string() + ": the path is too long for a socket");
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
  return address;
}

// A socket someone listens on is theirs; only a file left by an earlier run is removed.
bool someone_listens(const sockaddr_un& address) {
  // A leftover file with no listener refuses the connection. The probe closes itself on return.
  const kiln_os::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return probe &&
         ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::expected<kiln_os::UniqueFd, std::string> listen_on(const fs::path& socket) {
  const auto where = address_of(socket);
  if (!where) return std::unexpected(where.error());
  const sockaddr_un& address = *where;
  if (someone_listens(address))
    return std::unexpected(socket.string() + " is in use by another process");
  std::error_code ignored;
  // bind() fails on a path that exists, so a leftover file has to go first; a missing one is no
  // error.
  fs::remove(socket, ignored);
  kiln_os::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(kiln_os::os_error_text(errno));
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), 4) != 0)
    return std::unexpected(socket.string() + ": " + kiln_os::os_error_text(errno));
  return fd;
}

// The peer's process id as the kernel saw it connect.
std::optional<std::uint32_t> peer_pid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return static_cast<std::uint32_t>(credentials.pid);
}

// One frame of a client; false when the client is to be dropped.
bool serve_frame(Handler& handler, int fd, std::uint32_t parent) {
  auto frame = dump::read_frame(fd);
  if (!frame) return false;
  switch (frame->kind) {
    case dump::kPing:
      if (!dump::send_frame(fd, dump::kPong, {})) {
        server_log().error("failed to send PONG: {}", kiln_os::os_error_text(errno));
        return false;
      }
      return true;
    case dump::kDumpRequest: {
      std::array<std::byte, jvr_platform::crash::kContextSize> body{};
      // A body that is too short leaves zeros at the end of the context, and one that is too long
      // is cut off.
      std::memcpy(body.data(), frame->body.data(), std::min(body.size(), frame->body.size()));
      jvr_platform::crash::CrashContext context = jvr_platform::crash::decode(body);
      // Only the peer's own process is dumped, whatever the request says.
      context.pid = parent;
      // A frozen program lives on: its report learns when it answers again, and its end.
      const bool lives_on = handler.notes().dump_kind() == Kind::Freeze;
      // Whether the program lives on was read before this point, since on_minidump_created()
      // changes the notes that decide it.
      if (auto file = handler.create_minidump_file(); !file) {
        server_log().error("failed to capture minidump: {}", file.error());
      } else {
        const auto written = dump::write_minidump(file->fd.get(), context);
        // Closed before the event goes out, because its receiver may open the dump at once.
        file->fd.reset();
        handler.on_minidump_created(file->path, written);
        server_log().info("captured minidump");
      }
      // Sent whether or not a dump was made, and with an empty body, so the client learns only
      // that the attempt is over.
      if (!dump::send_frame(fd, dump::kDumpAnswer, {}))
        server_log().error("failed to send ack: {}", kiln_os::os_error_text(errno));
      // False after a crash or panic drops the client, which ends the serving if it was the last.
      // After a freeze the connection stays open for further notes.
      return lives_on;
    }
    default:
      // Notes are numbered from kFirstNote, so kFirstNote + 2 arrives as 2. Lower kinds not
      // handled above are ignored and the client stays.
      if (frame->kind >= dump::kFirstNote)
        handler.on_message(frame->kind - dump::kFirstNote, frame->body);
      return true;
  }
}

}  // namespace

std::expected<void, std::string> serve(const fs::path& socket, const fs::path& data,
                                       std::uint32_t parent, Sender events) {
  auto listener = listen_on(socket);
  if (!listener) return std::unexpected(listener.error());
  Handler handler(crashes_dir(data), std::move(events));
  std::vector<kiln_os::UniqueFd> clients;
  std::expected<void, std::string> result;
  for (bool serving = true; serving;) {
    // Entry 0 is the listener and entry i belongs to clients[i - 1]. The list is rebuilt each
    // round because clients come and go.
    std::vector<pollfd> polled{{listener->get(), POLLIN, 0}};
    for (const auto& client : clients)
      polled.push_back({client.get(), POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      // A signal cut the wait short; that is no failure.
      if (errno == EINTR) continue;
      result = std::unexpected(kiln_os::os_error_text(errno));
      break;
    }
    if (polled[0].revents & POLLIN) {
      kiln_os::UniqueFd client(::accept4(listener->get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client) {
        server_log().error("failed to accept socket connection: {}", kiln_os::os_error_text(errno));
      } else if (const auto pid = peer_pid(client.get()); pid != parent) {
        // Also reached when the process id could not be read, since an empty optional equals no
        // number; the log then shows 0. The connection closes as `client` goes out of scope.
        server_log().warn("crash monitor: refused a connection of process {}", pid.value_or(0));
      } else {
        clients.push_back(std::move(client));
      }
    }
    // Clients that connected just now wait for the next round.
    for (std::size_t i = polled.size() - 1; i >= 1; --i) {
      // Takes in hang-ups and errors as well as data, so a client that has gone is noticed by the
      // failed read.
      if (polled[i].revents == 0) continue;
      if (serve_frame(handler, clients[i - 1].get(), parent)) continue;
      // The loop runs from the back, so an erase moves only clients already handled and the lower
      // indexes still match.
      clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i - 1));
      // The count includes clients accepted in this round, so a new connection keeps the serving
      // going while an old one leaves.
      if (handler.on_client_disconnected(clients.size()) == Loop::End) {
        serving = false;
        break;
      }
    }
  }
  std::error_code ignored;
  fs::remove(socket, ignored);
  return result;
}

}  // namespace jvr_crash::monitor
