#pragma once
// The JSON form of a download item and of the records inside it.

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::model {

void write_category(json::Writer& w, Category c);
bool read_category(json::Reader& r, Category& out);

// A path that is not UTF-8 fails the writer with "path contains invalid UTF-8 characters".
// The item's login is written only as `stored_login`, its password already sealed.
void write_item(json::Writer& w, const Item& item, const Login* stored_login = nullptr);
// Reads one item object into a fresh item, strictly: "missing field `x`", "duplicate
// field `x`", exact types.
bool read_item(json::Reader& r, Item& out);

}  // namespace skerrydownloadmanager::model
