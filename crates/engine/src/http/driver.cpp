#include "driver.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <cerrno>
#include <utility>

#include "jvr_engine/rt/runtime.hpp"
#include "transfer.hpp"

namespace jvr_engine::http {

Driver::Driver(asio::any_io_executor executor, std::size_t max_idle, SocketHook prepare)
    : strand_(rt::own_strand(executor)),
      multi_(curl_multi_init()),
      timer_(strand_),
      prepare_(std::move(prepare)) {
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Driver::on_socket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Driver::on_timer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  // Each transfer gets a connection of its own: a segmented download wants N real connections,
  // not N streams of one.
  curl_multi_setopt(multi_, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
  // The idle connections kept, over all hosts: curl has no cap of idle connections per host
  // (CURLMOPT_MAX_HOST_CONNECTIONS caps busy ones too and would hold requests back). A client
  // serves one download, whose parallel requests all go to one host, so the whole cache is that
  // host's.
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS,
                    static_cast<long>(std::max<std::size_t>(1, max_idle)));
}

Driver::~Driver() {
  // Every transfer holds the driver, so none is left in the multi handle by now.
  // Closes the cached connections through on_close while sockets_ still exists; the watches
  // left after it are on our own duplicates.
  curl_multi_cleanup(multi_);
}

void Driver::adopt(CURL* easy, Transfer& transfer) {
  // Curl opens a socket only for a transfer it runs: the transfer is alive then.
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Driver::on_open);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Driver::on_close);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

void Driver::add(const std::shared_ptr<Transfer>& t) {
  running_[t->easy.get()] = t.get();
  t->added = true;
  curl_multi_add_handle(multi_, t->easy.get());
}

void Driver::remove(Transfer& t) {
  if (!t.added) return;
  t.added = false;
  curl_multi_remove_handle(multi_, t.easy.get());
  running_.erase(t.easy.get());
}

void Driver::resume(Transfer& t) {
  // May deliver buffered data through on_body at once.
  curl_easy_pause(t.easy.get(), CURLPAUSE_CONT);
  finish_done();
}

namespace {

// Whether both numbers are open on one file.
bool same_file(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

curl_socket_t Driver::on_open(void* opener, curlsocktype, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(opener);
  Driver* d = t->driver.get();
  int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) {
    t->open_errno = errno;
    return CURL_SOCKET_BAD;
  }
  // curl's earlier socket of this number is closed, since the system handed the number out
  // again: its watch goes, on our own duplicate only.
  d->sockets_.erase(fd);
  if (d->prepare_ && !d->prepare_(fd, address->family)) {
    ::close(fd);
    return CURL_SOCKET_BAD;
  }
  // The runtime watches a duplicate: curl closes some sockets itself, without on_close (libcurl
  // 7.88 does so for some transfers removed before their end), and a watch on curl's own number
  // would then close, or take out of the reactor, whatever file opens under that number next.
  // Nothing may be thrown through curl: a socket the runtime cannot watch fails this connection
  // only.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    t->open_errno = errno;
    // A number no longer open may already be another's.
    if (errno != EBADF) ::close(fd);
    return CURL_SOCKET_BAD;
  }
  auto socket =
      std::make_unique<Socket>(asio::posix::stream_descriptor(d->strand_), ++d->sockets_made_);
  std::error_code watched;
  socket->descriptor.assign(copy, watched);
  if (watched) {
    ::close(copy);
    ::close(fd);
    return CURL_SOCKET_BAD;
  }
  d->sockets_[fd] = std::move(socket);
  return fd;
}

int Driver::on_close(void* self, curl_socket_t fd) {
  auto* d = static_cast<Driver*>(self);
  d->sockets_.erase(fd);
  ::close(fd);
  return 0;
}

int Driver::on_socket(CURL* easy, curl_socket_t fd, int what, void* self, void*) {
  auto* d = static_cast<Driver*>(self);
  auto it = d->sockets_.find(fd);
  if (it == d->sockets_.end()) return 0;
  Socket& s = *it->second;
  s.wanted = what == CURL_POLL_REMOVE ? 0 : what;
  if (s.wanted == 0) {
    // A socket curl closed without telling us (its number closed, or another file's by now)
    // loses its watch here; else the watch waits for curl to want the socket again, or to
    // close it through on_close. A transfer that pauses, still running, keeps its socket: no
    // need to ask the system each time.
    const auto running = d->running_.find(easy);
    const bool pausing =
        running != d->running_.end() && running->second->added && running->second->paused;
    if (!pausing && !same_file(s.descriptor.native_handle(), fd)) {
      d->sockets_.erase(it);
      return 0;
    }
    std::error_code ignored;
    s.descriptor.cancel(ignored);
    return 0;
  }
  if ((s.wanted & CURL_POLL_IN) && !s.reading) d->watch(fd, false);
  if ((s.wanted & CURL_POLL_OUT) && !s.writing) d->watch(fd, true);
  return 0;
}

void Driver::watch(curl_socket_t fd, bool write) {
  Socket& s = *sockets_.at(fd);
  (write ? s.writing : s.reading) = true;
  auto kind = write ? asio::posix::stream_descriptor::wait_write
                    : asio::posix::stream_descriptor::wait_read;
  auto done = [weak = weak_from_this(), fd, write, id = s.id](std::error_code ec) {
    if (auto d = weak.lock()) d->ready(fd, id, write, ec);
  };
  s.descriptor.async_wait(kind, asio::bind_executor(strand_, std::move(done)));
}

Driver::Socket* Driver::find(curl_socket_t fd, std::uint64_t id) {
  auto it = sockets_.find(fd);
  return it != sockets_.end() && it->second->id == id ? it->second.get() : nullptr;
}

void Driver::ready(curl_socket_t fd, std::uint64_t id, bool write, std::error_code ec) {
  // A watch that went ends its waits too; a later socket of that number is not this one.
  Socket* s = find(fd, id);
  if (!s) return;
  (write ? s->writing : s->reading) = false;
  const int bit = write ? CURL_POLL_OUT : CURL_POLL_IN;
  // A cancelled wait acts on nothing, but curl may want the socket again by now.
  if (!ec && (s->wanted & bit)) act(fd, write ? CURL_CSELECT_OUT : CURL_CSELECT_IN);
  // curl may have dropped, re-armed or kept wanting the socket meanwhile.
  s = find(fd, id);
  if (s && (s->wanted & bit) && !(write ? s->writing : s->reading)) watch(fd, write);
}

int Driver::on_timer(CURLM*, long timeout_ms, void* self) {
  auto* d = static_cast<Driver*>(self);
  if (timeout_ms < 0) {
    d->timer_.cancel();
    return 0;
  }
  d->timer_.expires_after(std::chrono::milliseconds(timeout_ms));
  d->timer_.async_wait([weak = d->weak_from_this()](std::error_code ec) {
    if (ec) return;
    if (auto driver = weak.lock()) driver->act(CURL_SOCKET_TIMEOUT, 0);
  });
  return 0;
}

void Driver::act(curl_socket_t fd, int events) {
  int running = 0;
  curl_multi_socket_action(multi_, fd, events, &running);
  finish_done();
}

void Driver::finish_done() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = running_.find(msg->easy_handle);
    if (it == running_.end()) continue;
    Transfer* t = it->second;
    t->result = msg->data.result;
    t->done = true;
    t->added = false;
    curl_multi_remove_handle(multi_, msg->easy_handle);
    running_.erase(it);
    t->notify();
  }
}

}  // namespace jvr_engine::http
