/*
 * Compares two scripts by content; the same script, or none on both sides, is equal.
 */
#include "jvr_engine/download/proxy.hpp"

namespace jvr_engine::download {

bool Proxy::Pac::operator==(const Pac& other) const {
  if (script == other.script) return true;
  return script && other.script && *script == *other.script;
}

}  // namespace jvr_engine::download
