#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/net/pin.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_engine::ftp {

// What a run's options say about reaching an FTP server.
struct SiteOptions {
  dns::DnsChoice dns;
  std::vector<net::Pin> pins;
  // Extra trusted root certificates (DER).
  std::vector<std::vector<std::uint8_t>> roots;
  net::Route route;
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds read_timeout = std::chrono::seconds(30);
  // Most idle control connections kept for reuse.
  std::uint32_t idle_limit = 8;
  bool passive = true;
};

}  // namespace jvr_engine::ftp
