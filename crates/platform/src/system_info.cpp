#include "jvr_platform/system_info.hpp"

#include <signal.h>
#include <sys/utsname.h>

#include "desktop/shared_file.hpp"

namespace jvr_platform {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// An os-release value: quoted in '"' or '\'' or bare; backslash escapes in double quotes.
std::string unquote(std::string_view v) {
  v = trim(v);
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'')
    return std::string(v.substr(1, v.size() - 2));
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    std::string out;
    v = v.substr(1, v.size() - 2);
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return std::string(v);
}

// The system's description of itself is a few hundred bytes; whatever stands in its place is
// passed over rather than waited on or read without end.
std::string read_all(const char* path) {
  return desktop::read_shared(path).value_or(std::string());
}

}  // namespace

std::string os_version_of(std::string_view os_release, std::string_view kernel_release) {
  std::string name;
  while (!os_release.empty()) {
    const auto end = os_release.find('\n');
    std::string_view line = trim(os_release.substr(0, end));
    os_release = end == std::string_view::npos ? std::string_view{} : os_release.substr(end + 1);
    constexpr std::string_view kKey = "PRETTY_NAME=";
    if (line.starts_with(kKey)) name = unquote(line.substr(kKey.size()));
  }
  if (name.empty()) name = "Linux";
  if (!kernel_release.empty()) name += " (kernel " + std::string(kernel_release) + ")";
  return name;
}

std::string os_name_of(std::string_view os_release) {
  std::string name;
  while (!os_release.empty()) {
    const auto end = os_release.find('\n');
    std::string_view line = trim(os_release.substr(0, end));
    os_release = end == std::string_view::npos ? std::string_view{} : os_release.substr(end + 1);
    constexpr std::string_view kKey = "NAME=";
    if (line.starts_with(kKey)) name = unquote(line.substr(kKey.size()));
  }
  return name.empty() ? std::string("Linux") : name;
}

std::string os_name() {
  std::string release = read_all("/etc/os-release");
  if (release.empty()) release = read_all("/usr/lib/os-release");
  return os_name_of(release);
}

std::string os_version() {
  std::string release = read_all("/etc/os-release");
  if (release.empty()) release = read_all("/usr/lib/os-release");
  utsname u{};
  const std::string kernel = uname(&u) == 0 ? std::string(u.release) : std::string();
  return os_version_of(release, kernel);
}

void end_process(std::uint32_t pid) {
  if (pid == 0) return;  // 0 would signal the whole process group
  (void)::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace jvr_platform
