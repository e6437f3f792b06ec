/*
 * Decompresses a Brotli stream into UTF-8 text and cuts text into catalogs by byte offsets. unpack
 * returns text only when the whole stream decoded and nothing follows it, while slice passes over
 * ranges that don't fit.
 */
#include "kiln_i18n/pack.hpp"

#include <brotli/decode.h>

#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

namespace kiln_i18n::pack {
namespace {

// In UTF-8 a byte of the form 10xxxxxx continues a character, so no cut may fall before one. at
// must not exceed the size.
bool boundary(std::string_view text, std::size_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

std::expected<std::string, std::string> unpack(std::span<const std::uint8_t> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::unexpected("out of memory");
  std::string out;
  std::size_t in_left = stream.size();
  const std::uint8_t* in = stream.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t avail = 0;
    // With no output buffer given, the decoder keeps its output and BrotliDecoderTakeOutput drains
    // it, so out grows round by round.
    result = BrotliDecoderDecompressStream(state, &in_left, &in, &avail, nullptr, nullptr);
    std::size_t size = 0;
    const std::uint8_t* chunk = BrotliDecoderTakeOutput(state, &size);
    out.append(reinterpret_cast<const char*>(chunk), size);
  }
  std::string error;
  if (result == BROTLI_DECODER_RESULT_ERROR) {
    // "_ERROR_FORMAT_PADDING_1" reads as "corrupt stream (format padding 1)".
    std::string name = BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state));
    if (name.starts_with("_ERROR_")) name.erase(0, 7);
    for (char& c : name)
      c = c == '_' ? ' ' : kiln_text::ascii_lower(c);
    error = "corrupt stream (" + name + ")";
  } else if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
    error = "the stream ends early";
  } else if (in_left != 0) {
    error = "bytes after the end of the stream";
  }
  // The error text is copied by now, so the state can go before the returns.
  BrotliDecoderDestroyInstance(state);
  if (!error.empty()) return std::unexpected(error);
  if (!kiln_text::valid_utf8(out)) return std::unexpected("the text is not UTF-8");
  return out;
}

std::vector<Catalog> slice(std::string_view text, std::span<const Slice> slices) {
  std::vector<Catalog> out;
  for (const Slice& s : slices) {
    // The order matters: both offsets are known to be in range before boundary reads the text.
    if (s.start > s.end || s.end > text.size() || !boundary(text, s.start) ||
        !boundary(text, s.end)) {
      continue;
    }
    out.push_back({std::string(s.code), text.substr(s.start, s.end - s.start)});
  }
  return out;
}

}  // namespace kiln_i18n::pack
