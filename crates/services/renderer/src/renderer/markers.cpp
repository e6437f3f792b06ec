/*
 * Remembers across starts which drawing ways failed, in small files in the data directory, with
 * the reasons also held in memory. A starting file left over from an earlier run is the evidence
 * of a failure: failed_before turns it into a failed file, then loads that file into State.
 * gpu_failure, gl_failure and failure_detail read memory alone, so they know a stored failure only
 * after failed_before or set_failed has run. The locks are taken one at a time, so no lock order
 * has to be kept.
 */
#include <fstream>
#include <mutex>
#include <sstream>

#include "file_ops.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"

namespace skerrydownloadmanager::renderer {

namespace {

namespace fs = std::filesystem;

// hardware and warp share the gpu reason, while each of the three ways has its own detail, indexed
// by Marked's value, which must stay below 3.
struct State {
  std::mutex gpu_mutex;
  std::optional<Why> gpu;
  std::mutex gl_mutex;
  std::optional<Why> gl;
  std::mutex detail_mutex[3];
  std::optional<std::string> detail[3];
};

State& state() {
  static State s;
  return s;
}

}  // namespace

fs::path file(const fs::path& data_dir, std::string_view name) {
  return data_dir / ("direct3d-" + std::string(name));
}

Files files(Marked way, const fs::path& data_dir) {
  switch (way) {
    case Marked::hardware:
      return {file(data_dir, "starting"), file(data_dir, "failed.txt")};
    case Marked::warp:
      return {file(data_dir, "software-starting"), file(data_dir, "software-failed.txt")};
    case Marked::opengl:
      break;
  }
  return {data_dir / "opengl-starting", data_dir / "opengl-unfit.txt"};
}

std::optional<std::string> failed_before(Marked way, const fs::path& data_dir) {
  const Files f = files(way, data_dir);
  std::error_code ec;
  if (fs::exists(f.starting, ec)) {
    const std::string message =
        "the last start with " + std::string(name(way)) + " ended before its first frame";
    log().warn("{}: {}; passed over until it is chosen again", name(way), message);
    remember_failure(way, Why::EndedEarly, message, data_dir);
    // Removed only after the failure is written, so that a process ending in between leaves the
    // starting file for the next start to find.
    remove_quietly(f.starting);
  }
  const auto text = read_text(f.failed);
  if (!text) return std::nullopt;
  Failure failure = read_failure(way, *text);
  log().info("{} failed here before ({}: {})", name(way), variant_name(failure.why),
             failure.detail);
  set_failed(way, failure.why, failure.detail);
  return std::move(failure.detail);
}

// Looks without changing anything, unlike failed_before; a file system error counts as no file.
bool suspect(Marked way, const fs::path& data_dir) {
  const Files f = files(way, data_dir);
  std::error_code ec;
  return fs::exists(f.starting, ec) || fs::exists(f.failed, ec);
}

void remember_failure(Marked way, Why why, std::string_view detail, const fs::path& data_dir) {
  // A marker that cannot be written only costs the memory of this failure.
  (void)kiln_atomic::atomic_write(files(way, data_dir).failed, failure_text(why, detail));
  // For hardware and warp only the file changes here; failed_before brings the reason into memory
  // when it reads the file back.
  if (way == Marked::opengl) set_failed(way, why, detail);
}

void set_failed(std::optional<Marked> way, Why why, std::optional<std::string_view> detail) {
  State& s = state();
  if (way == Marked::opengl) {
    std::lock_guard lock(s.gl_mutex);
    s.gl = why;
  } else {
    std::lock_guard lock(s.gpu_mutex);
    // The first reason stays until it is reset, so a later warp failure doesn't hide why hardware
    // failed. The OpenGL reason above is overwritten each time.
    if (!s.gpu) s.gpu = why;
  }
  if (way && detail) {
    const auto i = static_cast<std::size_t>(*way);
    std::lock_guard lock(s.detail_mutex[i]);
    s.detail[i] = std::string(*detail);
  }
}

void forget(std::span<const Marked> ways, const fs::path& data_dir) {
  for (const Marked way : ways) {
    const Files f = files(way, data_dir);
    remove_quietly(f.starting);
    remove_quietly(f.failed);
  }
}

// Resets the reason hardware and warp share and removes both ways' files. The detail texts stay in
// memory, so failure_detail can still answer afterwards.
void forget_failure(const fs::path& data_dir) {
  {
    std::lock_guard lock(state().gpu_mutex);
    state().gpu.reset();
  }
  constexpr Marked kGpu[] = {Marked::hardware, Marked::warp};
  forget(kGpu, data_dir);
}

void forget_gl_failure(const fs::path& data_dir) {
  {
    std::lock_guard lock(state().gl_mutex);
    state().gl.reset();
  }
  constexpr Marked kGl[] = {Marked::opengl};
  forget(kGl, data_dir);
}

std::optional<Why> gpu_failure() {
  std::lock_guard lock(state().gpu_mutex);
  return state().gpu;
}

std::optional<Why> gl_failure() {
  std::lock_guard lock(state().gl_mutex);
  return state().gl;
}

std::optional<std::string> failure_detail(Marked way) {
  const auto i = static_cast<std::size_t>(way);
  std::lock_guard lock(state().detail_mutex[i]);
  return state().detail[i];
}

void clear_failures_for_tests() {
  State& s = state();
  {
    std::lock_guard lock(s.gpu_mutex);
    s.gpu.reset();
  }
  {
    std::lock_guard lock(s.gl_mutex);
    s.gl.reset();
  }
  for (std::size_t i = 0; i < 3; ++i) {
    std::lock_guard lock(s.detail_mutex[i]);
    s.detail[i].reset();
  }
}

}  // namespace skerrydownloadmanager::renderer
