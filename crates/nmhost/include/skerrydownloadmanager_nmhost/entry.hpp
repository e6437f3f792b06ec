#pragma once
// The program's modes, chosen by its first argument.

#include <string>
#include <vector>

namespace skerrydownloadmanager_nmhost {

// Runs the mode for the arguments (without the program path); gives the exit code. Failures
// are one line on standard error.
int main(const std::vector<std::string>& args);

// The arguments as the refusal names them: ["a", "b\"c"].
std::string bracket_form(const std::vector<std::string>& args);

}  // namespace skerrydownloadmanager_nmhost
