/*
 * Starts an FTP server in Python and a tinyproxy as child processes on loopback. Both constructors
 * write a file into a work directory, launch the program and wait for a sign that it is up. The
 * FTP script picks its own port and prints it, while the proxy gets a port chosen beforehand and
 * is probed by connecting.
 */
#include "jvr_test/peers.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "jvr_test/ports.hpp"

namespace jvr_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";

// Prints its port once it listens.
constexpr std::string_view kFtpScript = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

class RefusesRest(FTPHandler):
    def ftp_REST(self, line):
        self.respond("502 REST not implemented.")

logging.disable(logging.CRITICAL)
root, mode, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
handler = RefusesRest if mode == "refuse-rest" else FTPHandler
handler.authorizer = authorizer
if rate > 0:
    ThrottledDTPHandler.write_limit = rate
    handler.dtp_handler = ThrottledDTPHandler
server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

PyFtp::PyFtp(const std::filesystem::path& root, Rest rest, std::uint64_t bytes_per_second) {
  write_file(work_ / "server.py", kFtpScript);
  // The arguments follow the order in which the script reads sys.argv: directory, mode, rate. A
  // rate of 0 leaves transfers unthrottled.
  child_ = std::make_unique<Child>(
      kPython, std::vector<std::string>{(work_ / "server.py").string(), root.string(),
                                        rest == Rest::Refused ? "refuse-rest" : "plain",
                                        std::to_string(bytes_per_second)});
  // The script binds port 0 and prints the number the kernel chose, so no port has to be reserved
  // in advance. If no line comes within 30 seconds, port_ is left as it was.
  if (auto line = child_->read_line(30s))
    port_ = static_cast<std::uint16_t>(std::atoi(line->c_str()));
}

bool PyFtp::installed() {
  // The import is tried only once the interpreter is known to be executable, as the module may be
  // absent where Python is present.
  return ::access(kPython, X_OK) == 0 &&
         std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") == 0;
}

std::string PyFtp::url(std::string_view name) const {
  return "ftp://127.0.0.1:" + std::to_string(port_) + "/" + std::string(name);
}

Tinyproxy::Tinyproxy(std::optional<std::pair<std::string, std::string>> login)
    : port_(free_loopback_port()) {
  std::string conf = "Port " + std::to_string(port_) +
                     "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nLogFile \"" +
                     (dir_ / "proxy.log").string() + "\"\nLogLevel Info\nAllow 127.0.0.1\n";
  if (login) conf += "BasicAuth " + login->first + " " + login->second + "\n";
  write_file(dir_ / "proxy.conf", conf);
  // -d keeps tinyproxy in the foreground, so child_ is the proxy itself and not a parent that
  // exits.
  child_ = std::make_unique<Child>(
      kTinyproxy, std::vector<std::string>{"-d", "-c", (dir_ / "proxy.conf").string()});
  // Up to 200 probes 25 ms apart, about five seconds; ready_ keeps the last result.
  for (int i = 0; i < 200 && !ready_; ++i) {
    ready_ = loopback_accepts(port_);
    if (!ready_) std::this_thread::sleep_for(25ms);
  }
}

bool Tinyproxy::installed() {
  return ::access(kTinyproxy, X_OK) == 0;
}

std::string Tinyproxy::hostport() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string Tinyproxy::log() const {
  // The overload taking an error code does not throw, and a log not yet written reads as empty.
  std::error_code missing;
  if (!std::filesystem::exists(dir_ / "proxy.log", missing)) return {};
  return read_file(dir_ / "proxy.log");
}

bool Tinyproxy::logged(std::string_view text) const {
  // The proxy writes its log in its own time, so the text may appear after the client has its
  // answer. The log is read again each round, for about ten seconds before giving up.
  for (int i = 0; i < 200; ++i) {
    if (log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

}  // namespace jvr_test
