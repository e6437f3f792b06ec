/*
 * Builds DNS queries and reads their answers with ldns, without touching a socket. The caller
 * sends the bytes from query, can match a reply by message_id, and has read turn it into an
 * Outcome for one record type. combine then merges the A and AAAA outcomes of a name into one.
 */
#include "wire.hpp"

// Without the C header that names them first, ldns defines bool, true and false as macros,
// which reach every source compiled after this one in a batch.
#include <stdbool.h>

#include <ldns/ldns.h>

#include <memory>
#include <random>

namespace jvr_engine::dns::wire {
namespace {

struct PktFree {
  void operator()(ldns_pkt* p) const { ldns_pkt_free(p); }
};
// The deep free also releases the records: ldns_pkt_rr_list_by_type returns clones, which the
// packet does not own.
struct RrListFree {
  void operator()(ldns_rr_list* l) const { ldns_rr_list_deep_free(l); }
};
using Pkt = std::unique_ptr<ldns_pkt, PktFree>;
using RrList = std::unique_ptr<ldns_rr_list, RrListFree>;

ldns_rr_type type_of(Record record) {
  return record == Record::A ? LDNS_RR_TYPE_A : LDNS_RR_TYPE_AAAA;
}

std::string rcode_name(ldns_pkt_rcode rcode) {
  if (const auto* entry = ldns_lookup_by_id(ldns_rcodes, static_cast<int>(rcode))) {
    return entry->name;
  }
  return "code " + std::to_string(static_cast<int>(rcode));
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> query(std::string_view host, Record record,
                                                            std::uint16_t id) {
  const std::string name(host);
  ldns_rdf* dname = name.empty() ? nullptr : ldns_dname_new_frm_str(name.c_str());
  if (dname == nullptr) return std::unexpected(name + " is not a valid name");
  // The packet takes over dname without copying it, so dname must not be freed separately.
  Pkt packet(ldns_pkt_query_new(dname, type_of(record), LDNS_RR_CLASS_IN, LDNS_RD));
  if (!packet) return std::unexpected(std::string("cannot build the query"));
  ldns_pkt_set_id(packet.get(), id);
  std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  if (ldns_pkt2wire(&bytes, packet.get(), &size) != LDNS_STATUS_OK || bytes == nullptr) {
    return std::unexpected(name + " is not a valid name");
  }
  // ldns allocates the buffer and leaves it to the caller, hence the copy and then the free.
  std::vector<std::uint8_t> message(bytes, bytes + size);
  LDNS_FREE(bytes);
  return message;
}

std::optional<std::uint16_t> message_id(std::span<const std::uint8_t> message) {
  if (message.size() < 2) return std::nullopt;
  // The id is the first two bytes, high byte first: 0x12, 0x34 gives 0x1234.
  return static_cast<std::uint16_t>((message[0] << 8) | message[1]);
}

Outcome read(std::span<const std::uint8_t> message, Record record) {
  ldns_pkt* raw = nullptr;
  if (ldns_wire2pkt(&raw, message.data(), message.size()) != LDNS_STATUS_OK || raw == nullptr) {
    return Outcome::failed("the server sent a malformed answer");
  }
  Pkt packet(raw);
  // A message without the response flag is a query, not an answer.
  if (!ldns_pkt_qr(packet.get())) return Outcome::failed("the server sent a malformed answer");
  const ldns_pkt_rcode rcode = ldns_pkt_get_rcode(packet.get());
  // Kept apart from the failures below: a name that does not exist is a real answer, and combine
  // treats it as final.
  if (rcode == LDNS_RCODE_NXDOMAIN) return {Outcome::Kind::NoSuchName, {}, {}};
  if (rcode != LDNS_RCODE_NOERROR) {
    return Outcome::failed("the server answered " + rcode_name(rcode));
  }
  Outcome outcome{Outcome::Kind::Addresses, {}, {}};
  RrList records(ldns_pkt_rr_list_by_type(packet.get(), type_of(record), LDNS_SECTION_ANSWER));
  // ldns returns null when no record has the type. That is a success with no addresses, as when an
  // IPv4-only name is asked for AAAA.
  if (!records) return outcome;
  for (std::size_t i = 0; i < ldns_rr_list_rr_count(records.get()); ++i) {
    const ldns_rdf* data = ldns_rr_rdf(ldns_rr_list_rr(records.get(), i), 0);
    if (data == nullptr) continue;
    const std::uint8_t* bytes = ldns_rdf_data(data);
    // The size is checked before the copy, which reads a fixed 4 or 16 bytes. A record of another
    // size is left out, and the rest still count.
    if (record == Record::A && ldns_rdf_size(data) == 4) {
      net::Ipv4Addr v4;
      std::copy(bytes, bytes + 4, v4.octets.begin());
      outcome.addresses.emplace_back(v4);
    } else if (record == Record::Aaaa && ldns_rdf_size(data) == 16) {
      net::Ipv6Addr v6;
      std::copy(bytes, bytes + 16, v6.octets.begin());
      outcome.addresses.emplace_back(v6);
    }
  }
  return outcome;
}

Outcome combine(Outcome a, Outcome aaaa) {
  using Kind = Outcome::Kind;
  // Tested first, so it outweighs even addresses found by the other query.
  if (a.kind == Kind::NoSuchName || aaaa.kind == Kind::NoSuchName) {
    return {Kind::NoSuchName, {}, {}};
  }
  if (a.kind == Kind::Addresses && aaaa.kind == Kind::Addresses) {
    // With two A addresses and one AAAA, the IPv4 ones take positions 0 and 1 and the IPv6 one
    // position 2.
    a.addresses.insert(a.addresses.end(), aaaa.addresses.begin(), aaaa.addresses.end());
    return a;
  }
  // One kind failed: its partner's addresses still answer; an empty partner leaves the failure.
  Outcome& ok = a.kind == Kind::Addresses ? a : aaaa;
  Outcome& failed = a.kind == Kind::Addresses ? aaaa : a;
  if (ok.kind == Kind::Addresses && !ok.addresses.empty()) return ok;
  // When both failed, this is the A query's outcome, so its reason is the one reported.
  return failed;
}

std::uint16_t random_id() {
  // Over TCP an off-path forger cannot see the id, so it only has to differ between queries.
  thread_local std::mt19937 ids{std::random_device{}()};
  return static_cast<std::uint16_t>(ids());
}

}  // namespace jvr_engine::dns::wire
