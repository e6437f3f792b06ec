// The pairing code and its guessing limits.
#include "jvr_remote/pairing.hpp"

#include <algorithm>
#include <cstdio>

#include "jvr_remote/devices.hpp"

namespace jvr_remote::pairing {
namespace {

// A linear search; null when the address has no entry. The pointer holds only until the table
// grows or shrinks.
template <class T>
T* entry(std::vector<std::pair<IpAddr, T>>& table, const IpAddr& address) {
  const auto it = std::ranges::find(table, address, &std::pair<IpAddr, T>::first);
  return it == table.end() ? nullptr : &it->second;
}

// Every byte compared, so the time of a refusal tells nothing of how much was right.
bool same_digits(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace

// Eight random bytes make a 64-bit number whose last eight decimal digits are the code, leading
// zeros kept: 1234 becomes "00001234". A code on offer is replaced and its misses forgotten, but
// attempts stays, so the spacing between tries still holds.
std::string Pairing::start(Clock::time_point now) {
  const auto bytes = devices::random(8);
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    number |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  char code[9];
  std::snprintf(code, sizeof code, "%08llu",
                static_cast<unsigned long long>(number % 100'000'000ULL));
  active = Active{code, now + kCodeLife, {}, 0};
  paired.reset();
  return code;
}

void Pairing::stop() {
  active.reset();
  paired.reset();
}

Outcome Pairing::check(const IpAddr& address, std::string_view text, Clock::time_point now) {
  if (const auto* last = entry(attempts, address);
      last && (*last > now || now - *last < kSpacing)) {
    // The stored time stays as it was, so a hasty retry does not lengthen the wait.
    return outcome::TooSoon{};
  }
  if (attempts.size() >= kMaxAddresses) {
    // Only entries whose spacing has run out may go; dropping a younger one would let its address
    // try again at once.
    std::erase_if(attempts, [&](const auto& e) { return e.second <= now - kSpacing; });
    if (attempts.size() >= kMaxAddresses) return outcome::TooSoon{};
  }
  if (auto* last = entry(attempts, address)) {
    *last = now;
  } else {
    attempts.emplace_back(address, now);
  }

  if (!active || active->expires <= now || active->wrong >= kMissesPerCode) {
    active.reset();
    return outcome::NoCode{};
  }
  std::uint8_t* misses = entry(active->misses, address);
  // An address out of tries gets this answer even for the right code, and no longer adds to the
  // code's total.
  if (misses && *misses >= kMissesPerAddress) return outcome::Wrong{0};

  std::string digits;
  // Only digits count: "1234 5678" is read as "12345678".
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (same_digits(digits, active->code)) {
    active.reset();
    return outcome::Accepted{};
  }
  // Copied before the count goes up: the first miss leaves kMissesPerAddress - 1, the last one 0.
  const std::uint8_t before = misses ? *misses : 0;
  if (misses) {
    ++*misses;
  } else {
    active->misses.emplace_back(address, 1);
  }
  ++active->wrong;
  if (active->wrong >= kMissesPerCode) active.reset();
  return outcome::Wrong{static_cast<std::uint8_t>(kMissesPerAddress - 1 - before)};
}

std::optional<std::pair<std::string, Clock::duration>> Pairing::shown(Clock::time_point now) const {
  if (!active || active->expires <= now) return std::nullopt;
  return std::pair{active->code, active->expires - now};
}

}  // namespace jvr_remote::pairing
