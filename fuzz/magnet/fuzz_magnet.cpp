// A magnet link as the program takes it: recognised, its trackers listed and those the policy
// refuses taken out.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/trackers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto link = jvr_fuzz::text_of(data, size);
  (void)jvr_torrent::Source::magnet(link);
  (void)jvr_torrent::trackers::in_magnet(link);
  (void)jvr_torrent::trackers::in_magnet(jvr_torrent::trackers::filter_magnet(link, true));
  (void)jvr_torrent::trackers::filter_magnet(link, false);
  return 0;
}
