#pragma once
// Turns a plan into a running window: one run of the toolkit per drawing way until one starts.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_toolkit/host.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"

namespace skerrydownloadmanager::renderer {

// Tries the plan's ways in order; `make` builds the application object once a window has
// started. After `make` ran, a failure is final and no other way is tried.
std::expected<void, std::string> run(const Plan& plan, tk::RunOptions options, tk::MakeApp make);

// Caps Mesa's software rasterizer at two threads unless the environment names a count. Call it
// first thing, before the process has other threads.
void few_rasterizer_threads();

// Sets the toolkit up for one way: an OpenGL 3 context (one no driver meets under
// JVR_TEST_NO_OPENGL).
void configure(tk::RunOptions& options, Way way);

// The adapter test hooks, read in the off-screen test mode only.
struct AdapterHooks {
  bool no_hardware = false;
  bool software_card = false;
  bool no_software = false;
};
AdapterHooks adapter_hooks();

// Mesa's CPU rasterizers: llvmpipe, softpipe and swrast.
bool software_renderer(std::string_view gl_renderer);
// "OpenGL on <renderer> (driver <version>)", with " [software]" for a CPU rasterizer.
std::string describe(const tk::GlReport& gl);
// The adapter filter's refusal of the context the driver gave, or none when the way takes it.
std::optional<std::string> refused(Way way, const tk::GlReport& gl, AdapterHooks hooks);

// Once inside the creation callback, before the application object is built: logs what
// draws, checks that OpenGL is new enough (restarting when another way may draw better) and
// notes the running way.
void started(const tk::GlReport& gl, Way way, std::string_view reason, bool from_settings);

// The test texts: JVR_TEST_GL_VERSION "major.minor" and JVR_TEST_SLOW_START's milliseconds,
// each number unsigned decimal with an optional leading "+".
std::optional<std::pair<unsigned, unsigned>> gl_version_of(std::string_view text);
std::optional<std::uint64_t> unsigned_of(std::string_view text);

}  // namespace skerrydownloadmanager::renderer
