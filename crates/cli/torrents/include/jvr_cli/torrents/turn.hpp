#pragma once
// What one reading of a downloading torrent's numbers means for `torrent-get`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jvr_torrent/stats.hpp"

namespace jvr_cli {

// The phase as the command writes it.
std::string_view phase_name(jvr_torrent::Phase phase);

struct Turn {
  // Read again in a second.
  struct Goes {
    bool operator==(const Goes&) const = default;
  };
  struct Done {
    bool operator==(const Done&) const = default;
  };
  // The time limit was reached after these whole seconds.
  struct Stopped {
    std::uint64_t seconds = 0;
    bool operator==(const Stopped&) const = default;
  };
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  std::variant<Goes, Done, Stopped, Failed> value;
  bool operator==(const Turn&) const = default;
};

// Finished is done; an error text fails with it; the engine's Error without a text and its own
// pause (after a disk failure) fail naming the phase, since neither ends by itself; the limit,
// once the whole seconds have reached it, stops.
Turn judge(const jvr_torrent::Stats& stats, std::uint64_t elapsed,
           std::optional<std::uint64_t> limit);

}  // namespace jvr_cli
