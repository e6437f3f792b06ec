/*
 * Passes the process's arguments to the program's entry and returns its exit status.
 */
#include <span>

#include "skerrydownloadmanager/entry/entry.hpp"

int main(int argc, char** argv) {
  return skerrydownloadmanager::main(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}
