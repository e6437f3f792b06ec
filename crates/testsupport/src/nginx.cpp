/*
 * Runs nginx as a child process on a loopback port, with its configuration, logs and pid file in
 * one directory. The constructor writes the configuration, starts nginx and polls until it is
 * ready, moving to another port when the log shows that the first was taken. It can also return
 * without a running server, which up reveals by connecting. The other methods build on what the
 * constructor left behind: the port, the log files and the test CA. write_pattern_file is
 * independent of the server.
 */
#include "jvr_test/nginx.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "jvr_test/http_server.hpp"
#include "jvr_test/ports.hpp"

namespace jvr_test {

namespace {

// Shows that something listens on the port, not that it is this nginx, which is why the
// constructor asks for the pid file as well.
bool accepting(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  ::close(fd);
  return ok;
}

// Whether nginx's error log tells of a port that something else holds (none yet: no).
bool bind_refused(const std::filesystem::path& log) {
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find("Address already in use") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

Nginx::Nginx(const Options& options) : tls_(options.tls) {
  const std::string d = dir_.path().string();
  std::string certificate;
  if (options.tls) {
    ca_ = std::make_unique<TestCa>(dir_.path());
    LeafOptions leaf;
    leaf.ip_addresses = {"127.0.0.1"};
    leaf.dns_names = {"localhost"};
    Issued issued = ca_->leaf("server", leaf);
    certificate = "ssl_certificate " + issued.cert.string() + ";\n    ssl_certificate_key " +
                  issued.key.string() + ";\n";
  }
  // A port found free can be taken before nginx binds it (another test's server or outgoing
  // connection), and whatever then listens there is not this server: nginx writes its pid file
  // only once it holds the port, and otherwise starts again on another one.
  for (int attempt = 0; attempt < 8; ++attempt) {
    port_ = free_loopback_port();
    std::string listen = "listen 127.0.0.1:" + std::to_string(port_);
    if (options.tls) listen += " ssl";
    std::ostringstream conf;
    // Without a master process and without going to the background, nginx stays the very process
    // that child_ started, so killing and waiting for child_ reaches the server.
    conf << "master_process off;\ndaemon off;\nworker_processes " << std::max(options.workers, 1)
         << ";\npid " << d << "/nginx.pid;\nerror_log " << d
         << "/error.log;\nevents { worker_connections 1024; }\nhttp {\n"
         << "  log_format ranges '$status \"$http_range\"';\n"
         << "  access_log " << d << "/access.log ranges;\n"
         << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
         << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
         << "  scgi_temp_path " << d << "/scgi;\n  default_type application/octet-stream;\n"
         << "  sendfile on;\n  " << options.http_extra << "\n  server {\n    " << listen << ";\n"
         << "    " << certificate << "    root " << options.root.string() << ";\n    "
         << options.server_extra << "\n  }\n}\n";
    write_file(dir_ / "nginx.conf", conf.str());
    // Files left by an earlier attempt would mislead the loop below: an old pid file looks like
    // readiness, an old log like another refused port.
    std::filesystem::remove(dir_ / "nginx.pid");
    std::filesystem::remove(dir_ / "error.log");
    // -e sends messages from before the configuration is read to the same log.
    child_ = std::make_unique<Child>(
        kProgram, std::vector<std::string>{"-p", d, "-c", (dir_ / "nginx.conf").string(), "-e",
                                           (dir_ / "error.log").string()});
    bool refused = false;
    // Up to 500 rounds with 10 ms sleeps, so about five seconds for each attempt.
    for (int i = 0; i < 500; ++i) {
      if (std::filesystem::exists(dir_ / "nginx.pid") && accepting(port_)) return;
      // nginx retries a refused bind by itself before giving up, so reading the log finds the
      // conflict sooner than waiting for the process to exit.
      refused = bind_refused(dir_ / "error.log");
      if (refused || child_->wait(std::chrono::milliseconds(0))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Any other failure, such as a bad directive in the extra configuration, would recur on
    // another port, so there is no retry and error.log stays for errors to return.
    if (!refused) return;
    child_->kill(SIGKILL);
    // The old process has to be gone before the next attempt rewrites the files it uses.
    child_->wait();
  }
}

Nginx::~Nginx() = default;

bool Nginx::installed() {
  return std::filesystem::exists(kProgram);
}

bool Nginx::up() const {
  return accepting(port_);
}

std::string Nginx::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> Nginx::log() const {
  std::vector<std::string> out;
  // Each line has the form of the ranges log format: the status, then the Range header in quotes,
  // as in 206 "bytes=0-99", with "-" when the request had none.
  std::istringstream lines(read_file(dir_ / "access.log"));
  for (std::string line; std::getline(lines, line);)
    out.push_back(line);
  return out;
}

std::string Nginx::errors() const {
  return read_file(dir_ / "error.log");
}

std::vector<std::uint8_t> Nginx::root_der() const {
  // Without TLS there is no CA, and the result is empty.
  return ca_ ? ca_->cert().der : std::vector<std::uint8_t>{};
}

void write_pattern_file(const std::filesystem::path& path, std::uint64_t size) {
  constexpr std::uint64_t kStep = 4u << 20;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::uint64_t at = 0; at < size; at += kStep) {
    // Each piece is asked for by its offset in the whole file, so the pieces join without a seam:
    // 10 MiB is written as 4, 4 and 2. A size of 0 leaves an empty file.
    const std::string chunk = pattern_bytes(at, std::min(kStep, size - at));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

}  // namespace jvr_test
