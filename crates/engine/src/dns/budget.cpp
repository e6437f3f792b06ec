/*
 * Words an exceeded time limit in seconds with one decimal, so 1500 ms reads "1.5 s".
 */
#include "budget.hpp"

#include <cstdio>

namespace jvr_engine::dns {

std::string no_answer_in(std::chrono::nanoseconds budget) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(budget).count());
  return std::string("no answer in ") + seconds + " s";
}

}  // namespace jvr_engine::dns
