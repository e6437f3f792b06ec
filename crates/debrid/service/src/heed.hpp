#pragma once

#include <expected>

#include "jvr_debrid/http.hpp"

namespace jvr_debrid {

// A reader's outcome, after a TooManyRequests fault in it paused the kind.
template <class T>
std::expected<T, Fault> heed(const Http& http, ServiceKind kind, std::expected<T, Fault> read) {
  if (!read) http.pause(kind, read.error());
  return read;
}

}  // namespace jvr_debrid
