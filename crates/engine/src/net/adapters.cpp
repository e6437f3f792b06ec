/*
 * Turns the system's adapter list into one with addresses sorted by kind, and a user's setting
 * into a route over it. The setting is read as an address first and otherwise as an adapter name.
 * An empty one allows any route, while one that matches nothing gives Unavailable instead of
 * quietly falling back to another adapter.
 */
#include "jvr_engine/net/adapters.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "kiln_text/ascii.hpp"

namespace jvr_engine::net {

namespace {

// Link-local addresses are kept apart: a setting can name one directly, but by_name does not pick
// them.
void sort_address(Adapter& adapter, const jvr_platform::IpAddress& raw) {
  if (raw.family == jvr_platform::AddressFamily::V4) {
    Ipv4Addr ip;
    // An IPv4 address uses only the first four octets of the raw array.
    std::copy_n(raw.octets.begin(), 4, ip.octets.begin());
    if (ip.is_unspecified() || ip.is_loopback()) return;
    if (ip.is_link_local()) {
      adapter.link_local.emplace_back(ip);
    } else {
      adapter.ipv4.push_back(ip);
    }
    return;
  }
  const Ipv6Addr ip{raw.octets};
  if (ip.is_unspecified() || ip.is_loopback()) return;
  if (ip.is_link_local()) {
    adapter.link_local.emplace_back(ip);
  } else {
    adapter.ipv6.push_back(ip);
  }
}

// link_local mixes both families, so it is searched with the address as it is, before the family
// decides which typed list to search.
bool holds(const Adapter& adapter, const IpAddr& ip) {
  if (std::ranges::find(adapter.link_local, ip) != adapter.link_local.end()) return true;
  if (const auto* v4 = ip.v4()) return std::ranges::find(adapter.ipv4, *v4) != adapter.ipv4.end();
  return std::ranges::find(adapter.ipv6, *ip.v6()) != adapter.ipv6.end();
}

// Copies of the route share one Binding, which is const and so cannot change under any of them.
Route bound(Binding binding) {
  return Route::Bound{std::make_shared<const Binding>(std::move(binding))};
}

// The first adapter holding the address wins. Only that address's family is set in the binding;
// the other stays unset.
std::optional<Route> by_address(const IpAddr& ip, const std::vector<Adapter>& adapters) {
  const auto adapter =
      std::ranges::find_if(adapters, [&](const Adapter& a) { return holds(a, ip); });
  if (adapter == adapters.end()) return std::nullopt;
  Binding binding{adapter->name + " (" + ip.to_string() + ")", adapter->name, adapter->index};
  if (const auto* v4 = ip.v4()) {
    binding.ipv4 = *v4;
  } else {
    binding.ipv6 = *ip.v6();
  }
  return bound(std::move(binding));
}

Route by_name(const Adapter& adapter) {
  // An adapter with nothing but link-local addresses counts as unavailable too.
  if (adapter.ipv4.empty() && adapter.ipv6.empty()) return Route::Unavailable{adapter.name};
  Binding binding{adapter.name, adapter.name, adapter.index};
  if (!adapter.ipv4.empty()) binding.ipv4 = adapter.ipv4.front();
  if (!adapter.ipv6.empty()) {
    // Unique-local addresses reach only the local site; prefer one that reaches further.
    const auto global = std::ranges::find_if(
        adapter.ipv6, [](const Ipv6Addr& ip) { return !ip.is_unique_local(); });
    binding.ipv6 = global != adapter.ipv6.end() ? *global : adapter.ipv6.front();
  }
  return bound(std::move(binding));
}

}  // namespace

std::vector<Adapter> adapters_from(const std::vector<jvr_platform::SystemAdapter>& system) {
  std::vector<Adapter> result;
  for (const auto& entry : system) {
    if (entry.loopback) continue;
    // Entries with the same name become one adapter, which keeps the index of the first.
    auto adapter =
        std::ranges::find_if(result, [&](const Adapter& a) { return a.name == entry.name; });
    if (adapter == result.end()) {
      result.push_back(Adapter{entry.name, {}, {}, {}, entry.index});
      // push_back may move the elements, and the old iterator was the end in any case, so it is
      // taken anew.
      adapter = std::prev(result.end());
    }
    for (const auto& address : entry.addresses)
      sort_address(*adapter, address.ip);
  }
  return result;
}

std::vector<Adapter> adapters() {
  return adapters_from(jvr_platform::system_adapters());
}

Route route_for(std::string_view setting, const std::vector<Adapter>& adapters) {
  const std::string_view text = kiln_text::trim_ascii(setting);
  if (text.empty()) return Route::Any{};
  if (auto ip = IpAddr::parse(text)) {
    if (auto route = by_address(*ip, adapters)) return *route;
    // Text that parses as an address is not tried as an adapter name afterwards.
    return Route::Unavailable{std::string(text)};
  }
  // Case is ignored for ASCII letters, and the first match in list order wins.
  const auto adapter = std::ranges::find_if(
      adapters, [&](const Adapter& a) { return kiln_text::same_ascii(a.name, text); });
  if (adapter == adapters.end()) return Route::Unavailable{std::string(text)};
  return by_name(*adapter);
}

}  // namespace jvr_engine::net
