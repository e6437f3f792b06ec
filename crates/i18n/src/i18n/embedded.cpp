/*
 * Unpacks the embedded stream into one text and cuts it into catalogs, or reports the failure and
 * returns an empty result.
 */
#include "embedded.hpp"

#include <iostream>

namespace skerrydownloadmanager::i18n {

std::unique_ptr<Unpacked> unpack_catalogs(std::span<const std::uint8_t> stream,
                                          std::span<const kiln_i18n::pack::Slice> slices,
                                          std::ostream& err) {
  auto out = std::make_unique<Unpacked>();
  auto text = kiln_i18n::pack::unpack(stream);
  if (!text) {
    err << "translations: unpacking failed (" << text.error() << ")\n";
    return out;
  }
  // Moved to its final place before slicing, since moving a string afterwards could invalidate
  // views into it.
  out->text = std::move(*text);
  out->catalogs = kiln_i18n::pack::slice(out->text, slices);
  return out;
}

}  // namespace skerrydownloadmanager::i18n
