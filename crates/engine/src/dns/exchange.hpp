/*
 * Declares the TCP, TLS and HTTPS exchanges with a name server and defines the part that works on
 * any byte stream. ask_over_stream() builds both queries, sends them in one write, then reads
 * framed answers until each query has its own and combines the two outcomes.
 */
#pragma once
// One exchange with one name server: the A and AAAA queries of a name asked together.

#include <array>
#include <asio/awaitable.hpp>
#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "library.hpp"
#include "wire.hpp"

namespace jvr_engine::dns {

// The arguments are references, so library, server and host must stay alive until the returned
// awaitable has finished.
asio::awaitable<wire::Outcome> exchange_tcp(const Library::Impl& library, const NameServer& server,
                                            const std::string& host);
asio::awaitable<wire::Outcome> exchange_tls(const Library::Impl& library, const NameServer& server,
                                            const std::string& host);
asio::awaitable<wire::Outcome> exchange_https(const Library::Impl& library,
                                              const NameServer& server, const std::string& host);

std::string stream_failure(const std::error_code& code);

// DNS over a byte stream (TCP or TLS): each message behind its two-byte length. Both queries
// go out at once and the answers are matched by their ids, in whatever order they come.
template <class Stream>
asio::awaitable<wire::Outcome> ask_over_stream(Stream& stream, const std::string& host) {
  const std::uint16_t id_a = wire::random_id();
  // The cast wraps 65535 to 0, so the two ids differ for every random start.
  const std::uint16_t id_aaaa = static_cast<std::uint16_t>(id_a + 1);
  auto query_a = wire::query(host, wire::Record::A, id_a);
  if (!query_a) co_return wire::Outcome::failed(query_a.error());
  auto query_aaaa = wire::query(host, wire::Record::Aaaa, id_aaaa);
  if (!query_aaaa) co_return wire::Outcome::failed(query_aaaa.error());

  std::vector<std::uint8_t> out;
  for (const auto* message : {&*query_a, &*query_aaaa}) {
    // The length goes high byte first: a message of 300 bytes is preceded by 1 and 44.
    out.push_back(static_cast<std::uint8_t>(message->size() >> 8));
    out.push_back(static_cast<std::uint8_t>(message->size() & 0xff));
    out.insert(out.end(), message->begin(), message->end());
  }
  // as_tuple hands a stream error back as a value, which then becomes a failed outcome instead of
  // an exception.
  auto [write_error, written] = co_await asio::async_write(
      stream, asio::buffer(out), asio::experimental::as_tuple(asio::use_awaitable));
  if (write_error) co_return wire::Outcome::failed(stream_failure(write_error));

  std::optional<wire::Outcome> a;
  std::optional<wire::Outcome> aaaa;
  // Both answers are required: if the stream ends after the first one, the exchange fails and that
  // answer is dropped.
  while (!a || !aaaa) {
    std::array<std::uint8_t, 2> length{};
    // async_read completes only with the full two bytes or an error, so a prefix split across
    // packets is still read whole.
    auto [length_error, got] = co_await asio::async_read(
        stream, asio::buffer(length), asio::experimental::as_tuple(asio::use_awaitable));
    if (length_error) co_return wire::Outcome::failed(stream_failure(length_error));
    // Two bytes of length keep this allocation to at most 65535 bytes, whatever the server sends.
    std::vector<std::uint8_t> message(static_cast<std::size_t>((length[0] << 8) | length[1]));
    auto [read_error, read] = co_await asio::async_read(
        stream, asio::buffer(message), asio::experimental::as_tuple(asio::use_awaitable));
    if (read_error) co_return wire::Outcome::failed(stream_failure(read_error));
    const auto id = wire::message_id(message);
    // The first answer for an id wins. A repeated or unknown id matches neither branch, so its
    // message is skipped and reading goes on.
    if (id == id_a && !a) {
      a = wire::read(message, wire::Record::A);
    } else if (id == id_aaaa && !aaaa) {
      aaaa = wire::read(message, wire::Record::Aaaa);
    }
  }
  co_return wire::combine(std::move(*a), std::move(*aaaa));
}

}  // namespace jvr_engine::dns
