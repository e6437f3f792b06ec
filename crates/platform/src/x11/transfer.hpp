#pragma once
// Reading a selection's value into a window of ours, INCR transfers included.

#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "x11/connection.hpp"

namespace jvr_platform::x11 {

struct Transfer {
  std::string bytes;
  Atom type = 0;  // the owner's type of the data (STRING for Latin-1)
};

struct TransferAsk {
  Atom selection = 0;
  Atom target = 0;
  Atom property = 0;  // of `window`, which must select PropertyChangeMask
  ::Window window = 0;
  Time time = CurrentTime;
  std::chrono::steady_clock::time_point deadline;
  std::size_t cap = std::size_t(-1);  // longer data is refused
};

// The owner's answer; none when it refuses, gives more than the cap or misses the deadline.
// Events for other windows that arrive meanwhile are dropped.
std::optional<Transfer> transfer(Connection& c, const TransferAsk& ask);

}  // namespace jvr_platform::x11
