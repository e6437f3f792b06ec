#pragma once
// TorBox: an envelope of success, data, detail and an error code.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"

namespace jvr_debrid::torbox {

struct Envelope {
  bool success = false;
  answer::Value data;
  std::string detail;
  std::optional<std::string> error;
  static answer::Read<Envelope> read(const answer::Value& v);
};

// One entry of the host list.
struct Hoster {
  std::vector<std::string> domains;
  static answer::Read<Hoster> read(const answer::Value& v);
};

Fault fault_of(std::string_view error, std::string_view detail);

// The envelope's data.
std::expected<answer::Value, Fault> read(std::uint16_t status, std::string_view body,
                                         std::optional<std::uint64_t> retry_after);
// Sent under TorBox's budget, then read.
asio::awaitable<std::expected<answer::Value, Fault>> call(const Http& http, Request request);

// A record from the data; the wrong shape is unreadable.
template <class T>
std::expected<T, Fault> data(const answer::Value& value) {
  auto r = answer::read_value<T>(value);
  if (!r) return std::unexpected(unreadable());
  return std::move(*r);
}

// A path of the calling operation ("user/me") below TorBox's base.
jvr_engine::url::Url url(const Services& services, std::string_view path);

}  // namespace jvr_debrid::torbox
