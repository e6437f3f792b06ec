/*
 * Unwinds the calling thread's stack with libunwind and renders one text line for each frame:
 * index, instruction pointer, then demangled symbol with offset, or a question mark.
 */
#define UNW_LOCAL_ONLY
#include <cxxabi.h>
#include <libunwind.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "jvr_crash/panic.hpp"

namespace jvr {
namespace {

constexpr int kFramesAtMost = 128;

std::string readable(const char* symbol) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
  // A name that is not a mangled C++ one, such as main, fails to demangle and is returned
  // unchanged.
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(symbol);
}

}  // namespace

std::string backtrace_text() {
  unw_context_t context;
  unw_cursor_t cursor;
  if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0) return {};
  std::string text;
  // Stepping comes before the first read, so the frame of this function itself is left out.
  for (int i = 0; i < kFramesAtMost && unw_step(&cursor) > 0; ++i) {
    unw_word_t ip = 0;
    unw_get_reg(&cursor, UNW_REG_IP, &ip);
    char line[64];
    std::snprintf(line, sizeof line, "%3d: 0x%016llx ", i, static_cast<unsigned long long>(ip));
    text += line;
    char symbol[512];
    unw_word_t offset = 0;
    // A name too long for the buffer also counts as a failure and prints as a question mark.
    if (unw_get_proc_name(&cursor, symbol, sizeof symbol, &offset) == 0) {
      std::snprintf(line, sizeof line, "+0x%llx", static_cast<unsigned long long>(offset));
      text += readable(symbol) + line;
    } else {
      text += "?";
    }
    text += "\n";
  }
  return text;
}

}  // namespace jvr
