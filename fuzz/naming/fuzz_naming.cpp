// The name of a download from its answer: the address on the first line, the
// Content-Disposition value on the second, the Content-Type on the third.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_fuzz/input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [line, headers] = jvr_fuzz::first_line(jvr_fuzz::text_of(data, size));
  const auto [disposition, content_type] = jvr_fuzz::first_line(headers);
  (void)jvr_engine::naming::disposition_name(disposition);
  (void)jvr_engine::naming::type_extension(content_type);
  (void)jvr_engine::naming::split_extension(disposition);
  const auto address = jvr_engine::url::Url::parse(line);
  if (!address) return 0;
  jvr_engine::naming::NameHints hints;
  hints.disposition = disposition;
  hints.content_type = content_type;
  // The name is never empty.
  if (jvr_engine::naming::answer_name(*address, hints).empty()) std::abort();
  (void)jvr_engine::naming::address_name(*address);
  return 0;
}
