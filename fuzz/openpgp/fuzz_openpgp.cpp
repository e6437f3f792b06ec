// A release's detached signature and a signing key, armoured or binary, as the helper updater
// checks them: the input's first line ends the signed data, the rest is the signature, and the
// whole input is also read as a key block and as a signature on its own.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "jvr_fuzz/input.hpp"
#include "jvr_tools/keys.hpp"
#include "jvr_tools/openpgp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace openpgp = jvr_tools::openpgp;
  const openpgp::Bytes input(data, size);
  for (const auto label : {openpgp::kPublicKeyLabel, openpgp::kSignatureLabel}) {
    if (const auto binary = openpgp::unarmor(input, label)) {
      (void)openpgp::packets(*binary);
      (void)openpgp::public_keys(*binary);
    }
  }
  (void)openpgp::read_signature(input);
  const auto [signed_text, signature] = jvr_fuzz::first_line(jvr_fuzz::text_of(data, size));
  const auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  (void)jvr_tools::signed_by_ytdlp(bytes(signed_text), bytes(signature));
  (void)jvr_tools::signed_by_gallery_dl(bytes(signed_text), bytes(signature));
  return 0;
}
