/*
 * Compares I/O causes field by field and picks the message of whichever alternative a cause holds.
 */
#include "jvr_engine/http/client_error.hpp"

namespace jvr_engine::http {

bool Cause::Io::operator==(const Io& other) const {
  if (kind != other.kind || text != other.text) return false;
  // Settles two nulls as equal, so the dereference below runs only with both set.
  if (inner == other.inner) return true;
  return inner && other.inner && *inner == *other.inner;
}

std::string Cause::text() const {
  if (const auto* tls = get_if<Tls>()) return tls->text;
  if (const auto* dns = get_if<Dns>()) return dns->error.text();
  if (const auto* io = get_if<Io>()) return io->text;
  return std::get<Other>(value_).text;
}

}  // namespace jvr_engine::http
