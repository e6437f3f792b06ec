// rss.json at start, with the damaged file set aside, as the feed reader's start loads it.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "jvr_fuzz/temp_file.hpp"
#include "skerrydownloadmanager/rss/file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto store = skerrydownloadmanager::rss::decode(jvr_fuzz::text_of(data, size))) {
    (void)skerrydownloadmanager::rss::encode(*store);
  }
  const jvr_fuzz::TempFile file("rss.json", data, size);
  (void)skerrydownloadmanager::rss::load(file.path());
  return 0;
}
