/*
 * Turns each kind of DNS failure into a sentence; the outer text() forwards to whichever
 * alternative is held, so each alternative needs its own text().
 */
#include "jvr_engine/dns/dns_error.hpp"

namespace jvr_engine::dns {

std::string DnsError::NoSuchName::text() const {
  return dns + " says " + host + " doesn't exist";
}

std::string DnsError::Unreachable::text() const {
  return "couldn't look up " + host + " with " + dns + ": " + why;
}

std::string DnsError::Setup::text() const {
  return dns + ": " + why;
}

std::string DnsError::text() const {
  return std::visit([](const auto& v) { return v.text(); }, value_);
}

}  // namespace jvr_engine::dns
