#pragma once

#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::app {

// Whether a job runs the row now.
inline bool has_job(const model::Item& item) {
  return item.live != nullptr;
}

}  // namespace skerrydownloadmanager::app
