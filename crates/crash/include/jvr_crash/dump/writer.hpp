#pragma once
// A minidump of another process of this user, written by stopping its threads with ptrace:
// the threads with their registers and stacks, the ELF modules with their build ids, memory
// around the fault, the exception, the system, the thread names and the process's /proc files
// (never its environment: a dump is read by others).

#include <cstdint>
#include <expected>
#include <string>

#include "jvr_platform/crash_hook.hpp"

namespace jvr_crash::dump {

// The exception code of a dump asked for without a fault.
inline constexpr std::uint32_t kRequestedCode = 0x0CCA11ED;

inline constexpr std::uint32_t kThreadListStream = 3;
inline constexpr std::uint32_t kModuleListStream = 4;
inline constexpr std::uint32_t kMemoryListStream = 5;
inline constexpr std::uint32_t kExceptionStream = 6;
inline constexpr std::uint32_t kSystemInfoStream = 7;
inline constexpr std::uint32_t kThreadNamesStream = 24;
inline constexpr std::uint32_t kLinuxCpuInfoStream = 0x47670003;
inline constexpr std::uint32_t kLinuxStatusStream = 0x47670004;
inline constexpr std::uint32_t kLinuxCmdLineStream = 0x47670006;
inline constexpr std::uint32_t kLinuxAuxvStream = 0x47670008;
inline constexpr std::uint32_t kLinuxMapsStream = 0x47670009;
inline constexpr std::uint32_t kElfBuildIdSignature = 0x4270454C;  // "BpEL"
inline constexpr std::size_t kContextSize = 1232;                  // an AMD64 CONTEXT
inline constexpr std::size_t kStackLimit = 256 * 1024;

// Writes the dump of `request.pid` into `fd`. The thread `request.tid`'s registers are those
// saved at `request.ucontext` (the signal's), the others' as ptrace finds them. The error is
// the system's text, for example when ptrace is refused.
std::expected<void, std::string> write_minidump(int fd,
                                                const jvr_platform::crash::CrashContext& request);

}  // namespace jvr_crash::dump
