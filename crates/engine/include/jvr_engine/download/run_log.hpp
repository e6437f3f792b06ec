#pragma once

#include <cstdint>
#include <string>

#include "jvr_engine/download/error.hpp"

namespace jvr_engine::download {

// What the first contact of a run touches of the run's shared state.
class RunLog {
 public:
  virtual ~RunLog() = default;
  virtual void event(std::string text) = 0;
  // The row of connection `number` (appended when missing) waits to retry after `error`.
  virtual void retrying(std::uint32_t number, const Error& error) = 0;
};

}  // namespace jvr_engine::download
