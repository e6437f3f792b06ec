#pragma once
// What the reports say of the system, and ending a process by id.

#include <cstdint>
#include <string>
#include <string_view>

namespace jvr_platform {

// The distribution's PRETTY_NAME from os-release and the kernel release, e.g.
// "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)".
std::string os_version();
// The same from the texts themselves: an os-release file and a kernel release.
std::string os_version_of(std::string_view os_release, std::string_view kernel_release);

// The distribution's NAME from os-release ("Debian GNU/Linux"); "Linux" when it names none.
std::string os_name();
std::string os_name_of(std::string_view os_release);

// Ends the process at once (SIGKILL); nothing is reported either way.
void end_process(std::uint32_t pid);

}  // namespace jvr_platform
