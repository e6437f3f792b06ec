#pragma once
// Unpacking the catalogs compiled into the program, and the store built from them.

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "kiln_i18n/i18n.hpp"
#include "kiln_i18n/pack.hpp"

namespace skerrydownloadmanager::i18n {

struct Unpacked {
  std::string text;  // the catalogs point into it
  std::vector<kiln_i18n::Catalog> catalogs;
};

// On failure writes "translations: unpacking failed ({})" to `err` and holds no catalogs.
std::unique_ptr<Unpacked> unpack_catalogs(std::span<const std::uint8_t> stream,
                                          std::span<const kiln_i18n::pack::Slice> slices,
                                          std::ostream& err);

// The store over `catalogs`, its problems written to `err` as "translations: {}" lines.
std::unique_ptr<kiln_i18n::I18n> build_store(const std::vector<kiln_i18n::Catalog>& catalogs,
                                             std::ostream& err);

namespace embedded {
// Made at build time by kiln-i18n-pack from the catalogs folder.
std::span<const std::uint8_t> catalog_stream();
std::span<const kiln_i18n::pack::Slice> catalog_slices();
}  // namespace embedded

}  // namespace skerrydownloadmanager::i18n
