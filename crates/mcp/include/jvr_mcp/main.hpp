#pragma once

#include <span>
#include <string>

namespace jvr_mcp {

// What the program prints for an argument it does not know: the setup page on the makers' site,
// or the README in a build without one.
std::string usage();

// The program: with no argument it serves the protocol on standard input and output; gives
// the exit code.
int main_with(std::span<const std::string> args);

}  // namespace jvr_mcp
