#pragma once

namespace skerrydownloadmanager::theme {

// Code points from `from` to `to`, both included.
struct CodeRange {
  char32_t from, to;
};

}  // namespace skerrydownloadmanager::theme
