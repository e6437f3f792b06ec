// A fetched feed (RSS 2.0, RDF or Atom) read into its articles.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "skerrydownloadmanager/rss/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)skerrydownloadmanager::rss::parse(jvr_fuzz::text_of(data, size));
  return 0;
}
