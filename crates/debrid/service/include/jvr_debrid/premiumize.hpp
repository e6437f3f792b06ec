#pragma once
// Premiumize: a status record first; on success the data is the whole body.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"

namespace jvr_debrid::premiumize {

struct Status {
  std::string status;
  std::string message;
  std::string code;
  static answer::Read<Status> read(const answer::Value& v);
};

// The host list's answer.
struct Services {
  std::vector<std::string> directdl;
  std::map<std::string, std::vector<std::string>> aliases;
  static answer::Read<Services> read(const answer::Value& v);
};

// One file of "transfer/directdl".
struct Entry {
  std::string path;
  std::int64_t size = 0;
  std::string link;
  static answer::Read<Entry> read(const answer::Value& v);
};
struct DirectDl {
  std::vector<Entry> content;
  static answer::Read<DirectDl> read(const answer::Value& v);
};

// The domains of a host list: each dotted entry, then the aliases listed under it.
std::vector<std::string> domains_of(const Services& services);

Fault fault_of(std::string_view code, std::string_view message);

template <class T>
std::expected<T, Fault> read(std::uint16_t status, std::string_view body,
                             std::optional<std::uint64_t> retry_after) {
  if (status == 429) return std::unexpected(Fault(too_many(retry_after)));
  auto head = answer::read_body<Status>(body);
  if (!head) return std::unexpected(unreadable_at(status));
  if (head->status != "success") return std::unexpected(fault_of(head->code, head->message));
  auto data = answer::read_body<T>(body);
  if (!data) return std::unexpected(unreadable());
  return std::move(*data);
}

asio::awaitable<std::expected<std::vector<Entry>, Fault>> direct(const Http& http,
                                                                 std::string token,
                                                                 jvr_engine::url::Url address);

}  // namespace jvr_debrid::premiumize
