// The Click'n'Load receiver's readers of a web page's post: the key function on the first
// line and the encrypted links after it, the posted site, and the plain links.

#include <cstddef>
#include <cstdint>

#include "jvr_cnl/cnl.hpp"
#include "jvr_cnl/crypto.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_fuzz/input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = jvr_fuzz::text_of(data, size);
  const auto [jk, crypted] = jvr_fuzz::first_line(text);
  (void)jvr_cnl::decrypt(crypted, jk);
  (void)jvr_cnl::site(jk);
  (void)jvr_cnl::crypto::lines(jvr_engine::url::decode_form(text));
  return 0;
}
