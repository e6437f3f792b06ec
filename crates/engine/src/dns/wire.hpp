#pragma once
// DNS messages: the queries the resolver sends and what their answers say.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::dns::wire {

enum class Record : std::uint8_t { A, Aaaa };

// What the servers said about one name.
struct Outcome {
  enum class Kind : std::uint8_t {
    Addresses,   // possibly none of the asked kind
    NoSuchName,  // the name does not exist
    Failed,      // no usable answer; why says what happened
  };
  Kind kind = Kind::Failed;
  std::vector<net::IpAddr> addresses;
  std::string why;

  static Outcome failed(std::string why) { return {Kind::Failed, {}, std::move(why)}; }
  bool answered() const { return kind != Kind::Failed; }
};

// A recursive query for one record type of the name, without search domains.
std::expected<std::vector<std::uint8_t>, std::string> query(std::string_view host, Record record,
                                                            std::uint16_t id);

// The id of a message, none when it is too short to have one.
std::optional<std::uint16_t> message_id(std::span<const std::uint8_t> message);

// Reads the answer to a query for that record type.
Outcome read(std::span<const std::uint8_t> message, Record record);

// The answers to the A and AAAA queries of one name, IPv4 first. One kind answered is enough;
// a name that does not exist for one does not exist at all.
Outcome combine(Outcome a, Outcome aaaa);

std::uint16_t random_id();

}  // namespace jvr_engine::dns::wire
