#pragma once
// The signals that ask a command to stop: Ctrl+C (SIGINT), a termination request (SIGTERM) and a
// closed terminal (SIGHUP). A command that stops in order takes all three alike, whoever sends
// them: the console, a script, a supervisor or the launcher handing on what it was sent.

#include <csignal>

#include <asio/signal_set.hpp>

namespace jvr_cli {

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Adds every stop signal to the set.
inline void listen_for_stop(asio::signal_set& signals) {
  for (const int signal : kStopSignals)
    signals.add(signal);
}

}  // namespace jvr_cli
