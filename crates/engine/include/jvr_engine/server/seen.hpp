#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jvr_engine/http/head.hpp"
#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::server {

// What a download learned about the server that answered it.
struct Seen {
  std::optional<std::string> cdn;  // a name of the CDN table
  bool proxied = false;
  std::optional<net::IpAddr> address;  // the peer that sent the last answer
  // The shortest connection time seen, name look-up left out.
  std::optional<std::chrono::nanoseconds> connect;
  bool https = false;  // the last answer came over https
  bool answered = false;

  // Records who sent an answer: its peer's address when known, its scheme, and the CDN its
  // headers name (a CDN found earlier stays when these name none).
  void answer(const http::Head& head);

  bool operator==(const Seen&) const = default;
};

// The record as the windows show it.
struct Server {
  std::optional<std::chrono::nanoseconds> rtt;  // round-trip estimate
  std::optional<std::string> cdn;
  bool proxied = false;
  std::optional<net::IpAddr> address;

  bool operator==(const Server&) const = default;
};

// One download's record, shared by its connector, its requests and its run: copies share it.
class ServerSeen {
 public:
  ServerSeen();

  void set_proxied(bool proxied);
  // Keeps the shortest time.
  void connected_in(std::chrono::nanoseconds spent);
  // None until an answer was recorded, and while neither a time nor an address is known.
  std::optional<Server> get() const;

  // Runs f on the record under its lock, for the readers of answers.
  void update(const std::function<void(Seen&)>& f);
  // Seen::answer under the lock.
  void answered(const http::Head& head);
  // Seen::answer under the lock, unless an answer is already recorded.
  void connection_answered(const http::Head& head);
  Seen seen() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace jvr_engine::server
