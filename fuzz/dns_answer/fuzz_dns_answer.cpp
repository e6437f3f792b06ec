// A DNS server's answer to the resolver's A and AAAA queries, read as the resolver reads it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "dns/wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace wire = jvr_engine::dns::wire;
  const std::span message(data, size);
  (void)wire::message_id(message);
  auto a = wire::read(message, wire::Record::A);
  auto aaaa = wire::read(message, wire::Record::Aaaa);
  (void)wire::combine(std::move(a), std::move(aaaa));
  return 0;
}
