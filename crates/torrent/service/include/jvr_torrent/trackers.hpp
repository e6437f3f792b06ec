#pragma once
// The tracker policy: no tracker on this computer or the local network, and none over udp
// while every connection goes through a proxy. With it the rewriting of .torrent bytes and
// magnet links, which leaves the "info" dictionary byte for byte so the info hash stays.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_torrent/meta.hpp"

namespace jvr_torrent::trackers {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// An IPv4 address as a number, or the 16 bytes of an IPv6 one.
struct Ip {
  bool v6 = false;
  std::uint32_t v4 = 0;
  std::array<std::uint8_t, 16> bytes{};

  static Ip of_v4(std::uint32_t value) { return Ip{false, value, {}}; }
  static Ip of_v6(const std::array<std::uint8_t, 16>& value) { return Ip{true, 0, value}; }
};

bool allowed(std::string_view address, bool no_udp);
// Why a torrent may name no tracker or web seed at this text, when it is no address at all (the
// URL parser's sentence); none when it reads as one, or is empty. Where an address leads is
// `allowed`'s to judge.
std::optional<std::string> refusal(std::string_view address);
bool is_public(const Ip& ip);

// The bytes with only allowed trackers in "announce" and "announce-list", and no web seed in
// "url-list" that `refusal` refuses; none when they do not read as a dictionary with those keys
// in their expected forms.
std::optional<Bytes> filter_torrent(ByteView bytes, bool no_udp);
// The link without the "tr" parameters the policy refuses and the "ws" ones `refusal` refuses;
// every other piece as written.
std::string filter_magnet(std::string_view link, bool no_udp);
// What the rewriting leaves out because `refusal` refuses it, in the order written, once each.
std::vector<LeftOut> left_out(ByteView bytes);
std::vector<LeftOut> left_out_of_magnet(std::string_view link);
// The trackers a magnet link names, decoded, in its order, without repeats.
std::vector<std::string> in_magnet(std::string_view link);
// The trackers a .torrent names, tier after tier, without repeats; the policy is not applied.
std::vector<std::string> listed(ByteView bytes);
// The bytes with the new trackers added as tiers after those it has; none when unreadable.
std::optional<Bytes> add(ByteView bytes, const std::vector<std::string>& trackers);

// The bencode reader and writer behind them; positions are byte offsets.
using Entry = std::pair<std::string_view, std::string_view>;  // key, the value's exact bytes
std::optional<std::vector<Entry>> top_level(std::string_view bytes);
std::optional<std::pair<std::string_view, std::size_t>> string(std::string_view bytes,
                                                               std::size_t at);
std::optional<std::string_view> string_at(std::string_view bytes);
std::optional<std::size_t> skip(std::string_view bytes, std::size_t at, unsigned depth);
std::optional<std::vector<std::vector<std::string_view>>> list_of_lists(std::string_view bytes);
void push_string(std::string& out, std::string_view bytes);

}  // namespace jvr_torrent::trackers
