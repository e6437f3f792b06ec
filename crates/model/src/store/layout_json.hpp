#pragma once
// The "columns" member of the list file: null, an object, or the older array form.

#include <optional>

#include "kiln_json/reader.hpp"
#include "kiln_json/writer.hpp"
#include "skerrydownloadmanager/list/layout.hpp"

namespace skerrydownloadmanager::store {

// null gives none; the errors are the reader's, at the place they were found.
bool read_layout(kiln_json::Reader& r, std::optional<list::Layout>& out);
// null for none, else all five keys; a width that is not a finite number is written as null.
void write_layout(kiln_json::Writer& w, const std::optional<list::Layout>& layout);

}  // namespace skerrydownloadmanager::store
