#pragma once
// The window thread's frame marks that the freeze watchdog reads. The window thread writes
// them; the watchdog only sets FROZEN and WAKING, which the window thread takes back.

#include <atomic>
#include <cstdint>

#include "watch.hpp"

namespace skerrydownloadmanager::crash::marks {

inline std::atomic<std::uint8_t> PART{1};  // 0: logic, 1: UI
inline std::atomic<std::uint8_t> STEP{0};
// now_ms + 1 at the running half's start; 0 while none runs.
inline std::atomic<std::uint64_t> FRAME_START{0};
inline std::atomic<bool> FROZEN{false};
inline std::atomic<bool> WAKING{false};

inline Marks read() {
  return {FRAME_START.load(), PART.load(), static_cast<Step>(STEP.load())};
}

}  // namespace skerrydownloadmanager::crash::marks
