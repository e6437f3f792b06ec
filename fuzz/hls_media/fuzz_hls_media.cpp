// An HLS media playlist read into its pieces against the address it came from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "jvr_engine/url/url.hpp"
#include "jvr_fuzz/input.hpp"
#include "jvr_tools/pieces.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto base = *jvr_engine::url::Url::parse("https://media.example/v/index.m3u8?t=1");
  const auto text = jvr_fuzz::text_of(data, size);
  (void)jvr_tools::pieces::hls(text, base, std::nullopt, std::nullopt);
  const std::optional<std::string> query = "token=abc";
  (void)jvr_tools::pieces::hls(text, base, query, query);
  return 0;
}
