#pragma once
// Group A of the application state: links to the rest of the system.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jvr_ipc/channel.hpp"
#include "skerrydownloadmanager/app/clock.hpp"
#include "skerrydownloadmanager/app/state_removals.hpp"
#include "skerrydownloadmanager/store/item_cache.hpp"
#include "skerrydownloadmanager/store/saver.hpp"

namespace jvr_engine::rt {
class Runtime;
}
namespace jvr_platform {
class DialUp;
}
namespace tk {
class Context;
}

namespace skerrydownloadmanager::app {

// Answers that tell a caller of a change, held until the save that holds it has ended.
struct HeldAnswer {
  jvr_ipc::Sender<std::string> reply;
  std::string line;
  std::uint64_t save = 0;  // the list saver's write it waits for
  // The rows the command put on the list: refused with the save, they are taken back.
  std::vector<std::uint64_t> added;
};

// State files of finished runs, kept until a save that has them complete has ended: a crash
// before it still finds those downloads finished.
struct EndedState {
  std::filesystem::path path;
  std::uint64_t save = 0;  // the list saver's write that holds the end; 0: none yet
};

// The fields are declared in release order.
struct Links {
  std::shared_ptr<jvr_engine::rt::Runtime> runtime;
  // Hangs up dial-up connections for the when-done actions.
  std::shared_ptr<jvr_platform::DialUp> dial_up;
  std::shared_ptr<tk::Context> ctx;
  store::Saver list_saver;
  // Each download's bytes in the list file until it changes.
  store::ItemCache list_pieces;
  store::Saver rss_saver;
  std::uint64_t next_id = 1;
  bool list_dirty = false;
  Clock::time_point last_list_save;
  std::optional<std::string> save_error;
  std::optional<std::string> unsealed_told;
  // Answers that tell a caller of a change, held until the save that holds it has ended.
  std::vector<HeldAnswer> held_answers;
  // State files of finished runs, kept until a save that has them complete has ended.
  std::vector<EndedState> ended_states;
  // Removes those state files on a blocking worker once they are due.
  StateRemovals state_removals;

  // Rows whose add the failed save refused, taken off the list once their runs have ended.
  std::set<std::uint64_t> refused_rows;

  // Sends the held answers whose save has ended: their line, or the save's failure. Gives the
  // rows of the answers that were refused.
  std::vector<std::uint64_t> release_answers(const store::Saver::Outcome& done);
};

}  // namespace skerrydownloadmanager::app
