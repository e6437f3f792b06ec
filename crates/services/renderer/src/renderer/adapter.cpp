/*
 * Judges the OpenGL context a driver gave and parses the numbers in the test texts.
 * software_renderer decides from the renderer's name whether the CPU draws, and both describe and
 * refused build on that answer. gl_version_of splits its text at the first dot and leaves each
 * half to unsigned_of.
 */
#include <algorithm>
#include <charconv>
#include <string>

#include "skerrydownloadmanager/renderer/live.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"

namespace skerrydownloadmanager::renderer {

AdapterHooks adapter_hooks() {
  return {testing("JVR_TEST_NO_HARDWARE"), testing("JVR_TEST_SOFTWARE_CARD"),
          testing("JVR_TEST_NO_SOFTWARE")};
}

bool software_renderer(std::string_view gl_renderer) {
  std::string lower(gl_renderer);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{"llvmpipe", "softpipe", "swrast"},
      [&](std::string_view n) { return lower.find(n) != std::string::npos; });
}

std::string describe(const tk::GlReport& gl) {
  std::string out = "OpenGL on " + gl.renderer;
  if (!gl.version.empty()) out += " (driver " + gl.version + ")";
  if (software_renderer(gl.renderer)) out += " [software]";
  return out;
}

// With no hooks set, a context on llvmpipe passes for warp and hardware_else_warp but is refused
// for hardware. Plain opengl takes whatever the driver gives, hooks or not.
std::optional<std::string> refused(Way way, const tk::GlReport& gl, AdapterHooks hooks) {
  if (way == Way::opengl) return std::nullopt;
  const bool cpu = software_renderer(gl.renderer);
  // software_card lets a CPU rasterizer count as a graphics card; it still counts as software too
  // unless no_software is set.
  const bool hardware = !hooks.no_hardware && (!cpu || hooks.software_card);
  const bool software = cpu && !hooks.no_software;
  const char* kind = "";
  switch (way) {
    case Way::hardware:
      if (hardware) return std::nullopt;
      kind = "hardware";
      break;
    case Way::warp:
      if (software) return std::nullopt;
      kind = "software";
      break;
    case Way::hardware_else_warp:
      if (hardware || software) return std::nullopt;
      kind = "usable";
      break;
    // Way::no_adapter has no case of its own, so it is refused whatever the context is.
    default:
      kind = "(none wanted)";
      break;
  }
  return "no " + std::string(kind) + " OpenGL adapter among [" + describe(gl) + "]";
}

std::optional<std::uint64_t> unsigned_of(std::string_view text) {
  // from_chars takes no plus sign itself, so "+7" gives 7 while "++7" and a lone "+" give none.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value beyond 64 bits or any leftover character voids the whole text.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "3.3" gives {3, 3}; "3.3.1" gives none, because its minor half "3.1" doesn't parse to the end.
std::optional<std::pair<unsigned, unsigned>> gl_version_of(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto major = unsigned_of(text.substr(0, dot));
  const auto minor = unsigned_of(text.substr(dot + 1));
  constexpr std::uint64_t kMost = 0xffffffffu;
  if (!major || !minor || *major > kMost || *minor > kMost) return std::nullopt;
  return std::pair{static_cast<unsigned>(*major), static_cast<unsigned>(*minor)};
}

}  // namespace skerrydownloadmanager::renderer
