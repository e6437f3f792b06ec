#pragma once
// A window frozen inside the OpenGL driver, as the crash report window finds it in the frozen
// thread's frames and records it for the next start's choice of a drawing way.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::renderer {

// The first OpenGL driver module among the frames' modules (innermost first), as named; a
// driver below the program's own executable `own` does not count. With `test`, meeting the
// executable first answers "JVR_TEST_GL_STALL".
std::optional<std::string> gl_driver_frame(std::span<const std::string> modules, bool test,
                                           std::string_view own);

// "the window froze for {seconds} s inside {module} as OpenGL drew".
std::string gl_froze_detail(std::uint64_t seconds, std::string_view module);

// Logs the freeze and writes OpenGL's failure file, so that the next start passes OpenGL over.
void remember_gl_froze(std::string_view module, std::uint64_t seconds,
                       const std::filesystem::path& data);

}  // namespace skerrydownloadmanager::renderer
