// .torrent bytes from a feed, a page or a drop: the checks of the name rule, the magnet link
// written for them, and the tracker policy's rewriting through the program's bencode reader.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/trackers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)jvr_torrent::check_bytes(bytes);
  (void)jvr_torrent::magnet_link(bytes);
  (void)jvr_torrent::hash_of(bytes);
  (void)jvr_torrent::trackers::listed(bytes);
  (void)jvr_torrent::trackers::filter_torrent(bytes, true);
  (void)jvr_torrent::trackers::filter_torrent(bytes, false);
  const std::vector<std::string> more{"https://tracker.example/announce"};
  (void)jvr_torrent::trackers::add(bytes, more);
  return 0;
}
