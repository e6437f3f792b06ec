#pragma once
// The inside of a built resolver: which servers it asks, how, and the local hosts file.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts_file.hpp"
#include "jvr_engine/dns/query.hpp"
#include "jvr_engine/dns/through.hpp"
#include "jvr_engine/tls/client_config.hpp"
#include "wire.hpp"

namespace jvr_engine::dns {

struct NameServer {
  enum class Protocol : std::uint8_t { Tcp, Tls, Https };
  Protocol protocol = Protocol::Tcp;
  net::IpAddr ip;
  std::uint16_t port = 53;
  std::string tls_name;  // the certificate's name (TLS), the address's host (HTTPS)
  std::string path;      // HTTPS only

  bool operator==(const NameServer&) const = default;
};

struct LibraryOptions {
  std::chrono::milliseconds query_timeout{4000};
  std::filesystem::path hosts_file = system_hosts_path();
};

struct Library::Impl {
  std::vector<NameServer> servers;  // asked in this order
  jvr_engine::tls::ClientConfig tls;
  LibraryOptions options;
  Through through;
  HostsFile hosts;
};

asio::awaitable<std::expected<Library, DnsError>> build_with(
    DnsChoice choice, std::vector<std::vector<std::uint8_t>> extra_roots, net::Route route,
    LibraryOptions options);

// The hosts file first, then each server in turn until one answers.
asio::awaitable<wire::Outcome> look_up(std::shared_ptr<const Library::Impl> library,
                                       std::string host);

}  // namespace jvr_engine::dns
