#pragma once
// One curl multi handle driven from the asynchronous runtime: curl says which sockets to watch
// and when to time out, Asio waits, and every curl call happens on one strand.

#include <curl/curl.h>

#include <asio/any_io_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <cstdint>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "jvr_engine/http/client.hpp"

namespace jvr_engine::http {

class Transfer;

class Driver : public std::enable_shared_from_this<Driver> {
 public:
  Driver(asio::any_io_executor executor, std::size_t max_idle, SocketHook prepare);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // A strand over the executor (see rt::own_strand).
  asio::any_io_executor& strand() { return strand_; }

  // On the strand: starts the transfer; its state changes reach it through notify().
  void add(const std::shared_ptr<Transfer>& t);
  // On the strand: stops a transfer that has not finished.
  void remove(Transfer& t);
  // On the strand: curl wants a paused transfer to go on.
  void resume(Transfer& t);

  // Sets the socket hooks on a new easy handle of the transfer.
  void adopt(CURL* easy, Transfer& transfer);

 private:
  // The watch of one of curl's sockets, keyed by curl's number.
  struct Socket {
    Socket(asio::posix::stream_descriptor d, std::uint64_t number)
        : descriptor(std::move(d)), id(number) {}
    asio::posix::stream_descriptor descriptor;  // on our own duplicate of curl's socket
    std::uint64_t id;
    int wanted = 0;  // CURL_POLL_IN / OUT bits
    bool reading = false;
    bool writing = false;
  };

  static int on_socket(CURL* easy, curl_socket_t fd, int what, void* self, void* socketp);
  static int on_timer(CURLM* multi, long timeout_ms, void* self);
  static curl_socket_t on_open(void* opener, curlsocktype purpose, curl_sockaddr* address);
  static int on_close(void* self, curl_socket_t fd);

  void watch(curl_socket_t fd, bool write);
  // A wait on the socket ended.
  void ready(curl_socket_t fd, std::uint64_t id, bool write, std::error_code ec);
  // The watch of curl's socket `fd` if it is still the one numbered `id`.
  Socket* find(curl_socket_t fd, std::uint64_t id);
  void act(curl_socket_t fd, int events);
  void finish_done();

  asio::any_io_executor strand_;
  CURLM* multi_ = nullptr;
  asio::steady_timer timer_;
  SocketHook prepare_;
  std::unordered_map<curl_socket_t, std::unique_ptr<Socket>> sockets_;
  std::uint64_t sockets_made_ = 0;
  // Not owned: each transfer owns the driver, and takes itself out when it goes.
  std::unordered_map<CURL*, Transfer*> running_;
};

}  // namespace jvr_engine::http
