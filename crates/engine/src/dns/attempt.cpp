/*
 * Measures an attempt's time without its DNS share: 5 s elapsed with 2 s of look-ups counts as 3
 * s, never below zero.
 */
#include "jvr_engine/dns/attempt.hpp"

namespace jvr_engine::dns {

std::chrono::nanoseconds Attempt::spent(std::chrono::steady_clock::time_point now) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - started_);
  if (dns_ >= elapsed) return std::chrono::nanoseconds{0};
  return elapsed - dns_;
}

void dns_spent(Attempt* attempt, std::chrono::nanoseconds elapsed) {
  if (attempt != nullptr) attempt->add_dns(elapsed);
}

}  // namespace jvr_engine::dns
