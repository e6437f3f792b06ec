/*
 * Reports the way whose driver was accepted, before the app is built: to the log, to the crash
 * report and to the state that the frame hooks read later. OpenGL also has its version checked,
 * which can lead to a remembered failure and a new start. The other ways record whether the driver
 * is a software one.
 */
#include <cstdlib>
#include <string>

#include "file_ops.hpp"
#include "jvr_platform/data_dir.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/renderer/live.hpp"
#include "skerrydownloadmanager/renderer/restart.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::renderer {
namespace {

std::string gl_driver(const tk::GlReport& gl) {
  return gl.renderer + " (" + gl.version + ")";
}

// The version the driver gave, or the one JVR_TEST_GL_VERSION says in the off-screen mode.
std::pair<unsigned, unsigned> gl_version(const tk::GlReport& gl) {
  // The fields are converted to unsigned so that the real version and the one parsed from text
  // share a type.
  const auto real = std::pair{static_cast<unsigned>(gl.major), static_cast<unsigned>(gl.minor)};
  const char* text = offscreen() ? std::getenv("JVR_TEST_GL_VERSION") : nullptr;
  const auto said = text ? gl_version_of(text) : std::nullopt;
  // A missing or unreadable test value falls back to the driver's own version.
  if (!said) return real;
  log().info("testing: OpenGL {}.{} says it is {}.{}", real.first, real.second, said->first,
             said->second);
  return *said;
}

// Only the major number decides: 2.1 is too old, while 3.0 passes. The program starts again only
// if the way came from the settings and no OpenGL failure is known yet; otherwise it goes on with
// a warning, which keeps a fallback to OpenGL from restarting over and over.
void check_gl_version(const tk::GlReport& gl, bool from_settings) {
  const auto [major, minor] = gl_version(gl);
  if (major >= 3) return;
  const std::string message = std::string(gl.es ? "OpenGL ES" : "OpenGL") + " " +
                              std::to_string(major) + "." + std::to_string(minor) +
                              " is older than 3.0";
  if (from_settings && !gl_failure()) {
    const std::string detail = message + " (" + gl_driver(gl) + ")";
    // With a data folder the failure is remembered on disk before the marker is removed and the
    // new start begins; without one it is only set in this process.
    if (const auto data = jvr_platform::data_dir()) {
      remember_failure(Marked::opengl, Why::TooOld, detail, *data);
      remove_quietly(files(Marked::opengl, *data).starting);
    } else {
      set_failed(Marked::opengl, Why::TooOld, detail);
    }
    start_again("OpenGL can't draw JVR here: " + detail);
  }
  log().warn("{}: it may draw JVR wrong, but nothing else could start", message);
}

}  // namespace

void started(const tk::GlReport& gl, Way way, std::string_view reason, bool from_settings) {
  const std::string description =
      way == Way::opengl ? std::string(name(way)) + " on " + gl_driver(gl) : describe(gl);
  log().info("drawing with {}, {} ms after start ({})", description, since_start(), reason);
  crash::renderer(std::string(name(way)) + " \u2014 " + description);
  if (way == Way::opengl) {
    check_gl_version(gl, from_settings);
  } else {
    // device_lost() reads this to decide whether a repeated loss counts against the software way
    // or the graphics card.
    set_software_adapter(software_renderer(gl.renderer));
  }
  set_running(way == Way::opengl ? Api::OpenGl : Api::Direct3D);
}

}  // namespace skerrydownloadmanager::renderer
