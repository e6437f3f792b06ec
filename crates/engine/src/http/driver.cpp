#include "driver.hpp"

#include <sys/socket.h>

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>

#include "transfer.hpp"

namespace jvr_engine::http {

Driver::Driver(asio::any_io_executor executor, std::size_t max_idle, SocketHook prepare)
    : strand_(asio::make_strand(executor)),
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
  // Closes the cached connections through on_close while sockets_ still exists.
  curl_multi_cleanup(multi_);
}

void Driver::adopt(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Driver::on_open);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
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

curl_socket_t Driver::on_open(void* self, curlsocktype, curl_sockaddr* address) {
  auto* d = static_cast<Driver*>(self);
  int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  if (d->prepare_ && !d->prepare_(fd, address->family)) {
    ::close(fd);
    return CURL_SOCKET_BAD;
  }
  // Nothing may be thrown through curl: a descriptor the runtime cannot watch fails this
  // connection only.
  auto socket = std::make_unique<Socket>(asio::posix::stream_descriptor(d->strand_));
  std::error_code watched;
  socket->descriptor.assign(fd, watched);
  if (watched) {
    // A number no longer open may already be another's.
    if (watched != asio::error::bad_descriptor) ::close(fd);
    return CURL_SOCKET_BAD;
  }
  std::unique_ptr<Socket>& slot = d->sockets_[fd];
  // A socket of that number left by a close we were not told of is gone: its descriptor must
  // not close the new one.
  if (slot) (void)slot->descriptor.release();
  slot = std::move(socket);
  return fd;
}

int Driver::on_close(void* self, curl_socket_t fd) {
  auto* d = static_cast<Driver*>(self);
  if (d->sockets_.erase(fd) == 0) ::close(fd);  // the descriptor closes the ones we own
  return 0;
}

int Driver::on_socket(CURL*, curl_socket_t fd, int what, void* self, void*) {
  auto* d = static_cast<Driver*>(self);
  auto it = d->sockets_.find(fd);
  if (it == d->sockets_.end()) return 0;
  Socket& s = *it->second;
  s.wanted = what == CURL_POLL_REMOVE ? 0 : what;
  if (s.wanted == 0) {
    // Stop waiting, keep the descriptor: curl closes it through on_close.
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
  s.descriptor.async_wait(
      kind, asio::bind_executor(strand_, [weak = weak_from_this(), fd, write](std::error_code ec) {
        auto d = weak.lock();
        if (!d) return;
        auto it = d->sockets_.find(fd);
        if (it == d->sockets_.end()) return;
        Socket& s = *it->second;
        (write ? s.writing : s.reading) = false;
        int bit = write ? CURL_POLL_OUT : CURL_POLL_IN;
        // A cancelled wait acts on nothing, but curl may want the socket again by now.
        if (!ec && (s.wanted & bit)) d->act(fd, write ? CURL_CSELECT_OUT : CURL_CSELECT_IN);
        // curl may have dropped, re-armed or kept wanting the socket meanwhile.
        it = d->sockets_.find(fd);
        if (it != d->sockets_.end() && (it->second->wanted & bit) &&
            !(write ? it->second->writing : it->second->reading)) {
          d->watch(fd, write);
        }
      }));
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
