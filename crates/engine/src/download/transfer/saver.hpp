#pragma once
// One decision of the resume-state saver: whether a save is due, and the flush and write on the
// blocking pool when it is. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>

#include "download/transfer/ctx.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/state/resume_state.hpp"

namespace jvr_engine::download {

struct LastSave {
  std::uint64_t covered = 0;  // bytes on disk the last save covered
  std::uint64_t delta = 0;    // beyond the save before it
  std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration took{};  // zero for a forced save
};

// A fresh run's state before its first save: its state file does not exist yet.
inline bool never_saved(const state::ResumeState& state) {
  return state.segments.empty();
}

// `state` is the run's copy of the file; after a successful save it holds what the file holds.
asio::awaitable<std::expected<void, Error>> save_state(std::shared_ptr<Ctx> ctx,
                                                       state::ResumeState& state, LastSave& last,
                                                       std::filesystem::path path, bool force);

}  // namespace jvr_engine::download
