/*
 * Searches a frozen thread's module names for an OpenGL driver and records a freeze as an OpenGL
 * failure. gl_driver_frame lowers each name before gl_driver tests it, yet returns the name as it
 * was given. remember_gl_froze builds one detail text and uses it for both the log and the stored
 * failure.
 */
#include "skerrydownloadmanager/renderer/gl_froze.hpp"

#include "kiln_text/ascii.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/renderer/choice.hpp"

namespace skerrydownloadmanager::renderer {
namespace {

// The drivers' Windows names and their Linux ones: Mesa's (newer Mesa draws in libgallium)
// and the vendors'.
bool gl_driver(std::string_view lower) {
  if (lower == "opengl32.dll") return true;
  if (lower.starts_with("ig") && lower.contains("icd") && lower.ends_with(".dll")) return true;
  // Names match from their first character, so a module given with its directory is not recognized
  // by these prefixes.
  for (const std::string_view prefix :
       {"nvoglv", "atio6axx", "atioglxx", "libglx_mesa.so", "libnvidia-glcore.so", "libgallium"})
    if (lower.starts_with(prefix)) return true;
  return lower.ends_with("_dri.so");
}

}  // namespace

std::optional<std::string> gl_driver_frame(std::span<const std::string> modules, bool test,
                                           std::string_view own) {
  const std::string own_lower = kiln_text::ascii_lower(own);
  for (const std::string& name : modules) {
    const std::string lower = kiln_text::ascii_lower(name);
    if (gl_driver(lower)) return name;
    // An empty own name must not match a nameless module, which would end the search before a
    // driver further out is reached.
    if (lower.ends_with(".exe") || (!own_lower.empty() && lower == own_lower)) {
      if (test) return std::string("JVR_TEST_GL_STALL");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string gl_froze_detail(std::uint64_t seconds, std::string_view module) {
  return "the window froze for " + std::to_string(seconds) + " s inside " + std::string(module) +
         " as OpenGL drew";
}

void remember_gl_froze(std::string_view module, std::uint64_t seconds,
                       const std::filesystem::path& data) {
  const std::string detail = gl_froze_detail(seconds, module);
  log().warn("OpenGL can't draw JVR here: {}; passed over from the next start", detail);
  remember_failure(Marked::opengl, Why::FrozeInDriver, detail, data);
}

}  // namespace skerrydownloadmanager::renderer
