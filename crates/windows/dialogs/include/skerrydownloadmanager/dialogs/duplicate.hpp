#pragma once
// "Duplicate download link": the new download's address is in the list already; add it with
// a numbered name, add it over the existing file, or bring the existing one back.

#include <cstdint>
#include <string>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::dialogs {

struct Duplicate {
  enum class State : std::uint8_t { Open, Answered, Cancelled };
  std::string file_name;    // of the download already in the list
  std::uint8_t choice = 1;  // 1 numbered name, 2 overwrite, 3 bring the old one back
  State state = State::Open;

  // Done with the choice; shows it once and records the answer in `state`.
  Outcome<std::uint8_t> show(tk::Ui& main);
};

}  // namespace skerrydownloadmanager::dialogs
