#include <mutex>
#include <shared_mutex>

#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::settings {
namespace {

using jvr_engine::dns::DnsChoice;
using jvr_engine::download::Proxy;
using jvr_engine::net::Route;

// A value read from any thread and written by the UI thread, each lock held for a copy.
template <class T>
class Slot {
 public:
  // Compares under the read lock first, so that readers are not blocked every frame.
  void share(const T& value) {
    {
      const std::shared_lock read(mutex_);
      if (value_ == value) return;
    }
    const std::unique_lock write(mutex_);
    value_ = value;
  }
  T get() const {
    const std::shared_lock read(mutex_);
    return value_;
  }

 private:
  mutable std::shared_mutex mutex_;
  T value_{};
};

Slot<std::optional<Proxy>>& OWN_PROXY() {
  static Slot<std::optional<Proxy>> slot;
  return slot;
}
Slot<std::optional<DnsChoice>>& OWN_DNS() {
  static Slot<std::optional<DnsChoice>> slot;
  return slot;
}
Slot<Route>& OWN_ROUTE() {
  static Slot<Route> slot;
  return slot;
}

}  // namespace

void share_proxy(const Proxy& proxy) {
  OWN_PROXY().share(proxy);
}
void share_dns(const DnsChoice& dns) {
  OWN_DNS().share(dns);
}
void share_route(const Route& route) {
  OWN_ROUTE().share(route);
}

std::optional<Proxy> own_proxy() {
  return OWN_PROXY().get();
}
std::optional<DnsChoice> own_dns() {
  return OWN_DNS().get();
}
Route own_route() {
  return OWN_ROUTE().get();
}

jvr_engine::download::Options own_net() {
  jvr_engine::download::Options options;
  options.proxy = own_proxy().value_or(Proxy::System{});
  options.dns = own_dns().value_or(system_dns());
  options.route = own_route();
  return options;
}

}  // namespace skerrydownloadmanager::settings
