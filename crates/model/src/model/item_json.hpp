#pragma once
// The JSON form of a download item and of the records inside it.

#include "kiln_json/reader.hpp"
#include "kiln_json/writer.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::model {

void write_category(kiln_json::Writer& w, Category c);
bool read_category(kiln_json::Reader& r, Category& out);

// A path that is not UTF-8 fails the writer with "path contains invalid UTF-8 characters".
// The item's login is written only as `stored_login`, its password already sealed.
void write_item(kiln_json::Writer& w, const Item& item, const Login* stored_login = nullptr);
// Reads one item object into a fresh item, strictly: "missing field `x`", "duplicate
// field `x`", exact types.
bool read_item(kiln_json::Reader& r, Item& out);
// The same, its log read in `log_room` first: one room serves all the items of a list.
bool read_item(kiln_json::Reader& r, Item& out, ItemLog& log_room);
// Asks the processor for what write_item reads of an item that is written soon: its record
// (`record`), or the texts it points to (`texts`, once its record is near).
void read_ahead_record(const Item& item);
void read_ahead_texts(const Item& item);

}  // namespace skerrydownloadmanager::model
