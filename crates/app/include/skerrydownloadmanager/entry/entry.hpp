#pragma once

#include <span>

namespace skerrydownloadmanager {

// The program's entry: decides which role this process plays and gives its exit status.
// `argv`: the process's arguments, the program path first.
int main(std::span<char* const> argv);

}  // namespace skerrydownloadmanager
