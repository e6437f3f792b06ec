#pragma once
// A start of the windowed program while another copy may run: its command goes to that copy.

#include <optional>
#include <string>
#include <vector>

#include "jvr_platform/unique_fd.hpp"

namespace skerrydownloadmanager::entry {

struct HandOver {
  enum class Outcome : std::uint8_t {
    Taken,          // the running copy took the command: this start ends with success
    NothingToStop,  // an exit request and nothing runs
    Ours,           // no copy runs: this process holds the instance lock
    NoAnswer,       // another copy holds the lock but never took the command
    Refused,        // the running copy refused the command: this start ends with its sentence
    Unusable,       // the lock file cannot be locked (a folder, a FIFO in its place)
  };
  Outcome outcome = Outcome::Ours;
  std::optional<jvr_platform::UniqueFd> lock;  // with Ours
  std::string error;  // with NoAnswer: the last send error; with Refused: the refusal; with
                      // Unusable: what stands in the lock file's place
};

// `args`: the arguments after the program path.
HandOver hand_over(const std::vector<std::string>& args);

}  // namespace skerrydownloadmanager::entry
