// A minidump the crash monitor wrote (or a damaged one) analysed as the crash report does.

#include <cstddef>
#include <cstdint>

#include "jvr_crash/analyze/analyze.hpp"
#include "jvr_fuzz/temp_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const jvr_fuzz::TempFile dump("crash.dmp", data, size);
  (void)jvr_crash::analyze::analyze(dump.path(), {});
  return 0;
}
