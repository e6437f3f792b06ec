#pragma once

#include <chrono>
#include <string>

namespace jvr_engine::dns {

// The why of a look-up that outran its budget: "no answer in 27.0 s".
std::string no_answer_in(std::chrono::nanoseconds budget);

}  // namespace jvr_engine::dns
