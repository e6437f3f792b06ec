#pragma once
// What happens when an address already in the list arrives again.

#include <cstdint>

namespace skerrydownloadmanager::app {

enum class DuplicateStep : std::uint8_t {
  ReplaceGone,  // the finished file is gone: the new download takes the row's place
  AddAnother,   // a second row; its name is made free when it starts
  Overwrite,    // the new download replaces the old one
  BringBack,    // the existing row is shown or resumed; nothing is added
  Ask,          // the user decides
};

// `gone`: the existing row is complete and its file is missing from a folder that still
// exists. `action`: the duplicate_action setting.
DuplicateStep duplicate_step(bool gone, std::uint8_t action);

}  // namespace skerrydownloadmanager::app
