// A resume state file beside a part file, as a resumed download loads it.

#include <cstddef>
#include <cstdint>

#include "jvr_engine/state/resume_state.hpp"
#include "jvr_fuzz/temp_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const jvr_fuzz::TempFile state("file.bin.jvrstate", data, size);
  (void)jvr_engine::state::ResumeState::load(state.path());
  return 0;
}
