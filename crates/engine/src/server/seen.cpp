#include "jvr_engine/server/seen.hpp"

#include <mutex>

namespace jvr_engine::server {

struct ServerSeen::Shared {
  mutable std::mutex mutex;
  Seen seen;
};

ServerSeen::ServerSeen() : shared_(std::make_shared<Shared>()) {}

void ServerSeen::set_proxied(bool proxied) {
  std::lock_guard lock(shared_->mutex);
  shared_->seen.proxied = proxied;
}

void ServerSeen::connected_in(std::chrono::nanoseconds spent) {
  std::lock_guard lock(shared_->mutex);
  auto& connect = shared_->seen.connect;
  if (!connect || spent < *connect) connect = spent;
}

std::optional<Server> ServerSeen::get() const {
  std::lock_guard lock(shared_->mutex);
  const Seen& seen = shared_->seen;
  if (!seen.answered) return std::nullopt;
  if (!seen.connect && !seen.address) return std::nullopt;
  Server server;
  if (seen.connect) server.rtt = seen.https ? *seen.connect / 2 : *seen.connect;
  server.cdn = seen.cdn;
  server.proxied = seen.proxied;
  server.address = seen.address;
  return server;
}

void ServerSeen::update(const std::function<void(Seen&)>& f) {
  std::lock_guard lock(shared_->mutex);
  f(shared_->seen);
}

Seen ServerSeen::seen() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->seen;
}

}  // namespace jvr_engine::server
