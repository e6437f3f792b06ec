#pragma once
// The main window's download list: one call a frame over the rows the controller built.

#include <cstdint>
#include <optional>
#include <span>

#include "skerrydownloadmanager/list/view.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::list {

// `ids` names each row's download; `items` are the controller's downloads, read for the
// Status tooltip's recent log.
Result show(tk::Ui& ui, tk::Rect rect, ListState& state, Rows rows, std::span<const bool> selected,
            std::optional<std::size_t> focus, std::span<const std::uint64_t> ids,
            std::span<const model::Item> items);

}  // namespace skerrydownloadmanager::list
