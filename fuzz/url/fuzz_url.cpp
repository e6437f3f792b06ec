// The address parser: an address, and a reference on the next line resolved against it. An
// address is kept in its normal written form, so reading that form again gives it back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "jvr_engine/url/url.hpp"
#include "jvr_fuzz/input.hpp"

namespace {

void same_when_read_again(const jvr_engine::url::Url& address) {
  const auto again = jvr_engine::url::Url::parse(address.str());
  if (again && *again == address) return;
  std::fprintf(stderr, "url: \"%s\" reads again as \"%s\"\n", address.str().c_str(),
               again ? again->str().c_str() : "(an error)");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [text, reference] = jvr_fuzz::first_line(jvr_fuzz::text_of(data, size));
  const auto address = jvr_engine::url::Url::parse(text);
  if (!address) return 0;
  same_when_read_again(*address);
  (void)address->last_segment();
  (void)address->query_value("file");
  (void)address->without_credentials();
  if (address->query()) (void)jvr_engine::url::query_pairs(*address->query());
  if (const auto joined = address->join(reference)) same_when_read_again(*joined);
  return 0;
}
