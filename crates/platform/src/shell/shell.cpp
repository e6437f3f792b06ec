// The desktop's handlers through xdg-mime, the portal's chooser and the file manager's
// ShowItems over the session bus.
#include "jvr_platform/shell.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "dbus/bus.hpp"
#include "desktop/shared_file.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCallLimitUs = 10'000'000;

std::optional<std::string> answer_of(const std::vector<std::string>& argv) {
  const auto ran = run_captured(argv);
  if (!ran || ran->status != 0) return std::nullopt;
  std::string line(kiln_text::trim_ascii(ran->out));
  if (line.empty() || line.find('\n') != std::string::npos) return std::nullopt;
  return line;
}

std::vector<fs::path> data_folders() {
  std::vector<fs::path> out;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home) {
    out.emplace_back(home);
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    out.push_back(fs::path(h) / ".local" / "share");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view rest = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    if (colon != 0) out.emplace_back(std::string(rest.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return out;
}

// The entry of a desktop id: "a-b.desktop" may also live at "a/b.desktop".
std::optional<std::string> entry_text(const std::string& id) {
  if (id.find('/') != std::string::npos || id.starts_with('.')) return std::nullopt;
  for (const fs::path& folder : data_folders()) {
    std::string rel = id;
    for (int tries = 0; tries < 8; ++tries) {
      // What stands in the place of the entry is passed over for the next folder's.
      if (auto text = desktop::read_shared(folder / "applications" / rel)) return text;
      const auto dash = rel.find('-');
      if (dash == std::string::npos) break;
      rel[dash] = '/';
    }
  }
  return std::nullopt;
}

// The handler's argument list for the file, from the desktop's defaults.
std::optional<std::vector<std::string>> handler_for(const fs::path& file) {
  const auto type = answer_of({"xdg-mime", "query", "filetype", file.string()});
  if (!type) return std::nullopt;
  const auto id = answer_of({"xdg-mime", "query", "default", *type});
  if (!id) return std::nullopt;
  const auto text = entry_text(*id);
  if (!text) return std::nullopt;
  const auto exec = desktop_exec(*text);
  if (!exec) return std::nullopt;
  return exec_argv(*exec, file);
}

struct Message {
  sd_bus_message* m = nullptr;
  Message() = default;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message() { sd_bus_message_unref(m); }
};
struct BusError {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~BusError() { sd_bus_error_free(&e); }
};

IoError bus_failure(int error) {
  return IoError::from_errno(error < 0 ? -error : error);
}

}  // namespace

std::string file_uri(const fs::path& path) {
  std::string out = "file://";
  for (const unsigned char c : path.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      kiln_text::append_hex(out, c, kiln_text::HexCase::upper);
    }
  }
  return out;
}

Shell::Shell(std::optional<std::string> bus_address) : bus_(std::move(bus_address)) {}

IoResult<void> Shell::open(const fs::path& file) const {
  if (const auto argv = handler_for(file); argv && start_detached(*argv)) return {};
  if (start_detached({"xdg-open", file.string()})) return {};
  return std::unexpected(IoError::from_errno(ENOENT));
}

bool Shell::can_choose() const {
  int error = 0;
  dbus::Bus bus = dbus::open(bus_, dbus::Which::User, error);
  if (!bus) return false;
  BusError call_error;
  Message reply;
  for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
    const bool has_owner = std::string_view(method) == "NameHasOwner";
    sd_bus_message_unref(std::exchange(reply.m, nullptr));
    sd_bus_error_free(&call_error.e);
    if (has_owner) {
      error = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", method, &call_error.e, &reply.m, "s",
                                 "org.freedesktop.portal.Desktop");
      int owned = 0;
      if (error >= 0 && sd_bus_message_read(reply.m, "b", &owned) >= 0 && owned) return true;
      continue;
    }
    error = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", method, &call_error.e, &reply.m, "");
    char** names = nullptr;
    if (error < 0 || sd_bus_message_read_strv(reply.m, &names) < 0 || !names) return false;
    bool found = false;
    for (char** n = names; *n; ++n) {
      found = found || std::string_view(*n) == "org.freedesktop.portal.Desktop";
      std::free(*n);
    }
    std::free(names);
    return found;
  }
  return false;
}

IoResult<ChooserAnswer> Shell::open_with(const fs::path& file) const {
  UniqueFd fd(::open(file.c_str(), O_PATH | O_CLOEXEC));
  if (!fd) return std::unexpected(IoError::last_os_error());
  int error = 0;
  dbus::Bus bus = dbus::open(bus_, dbus::Which::User, error);
  if (!bus) return std::unexpected(bus_failure(error));
  // The answer comes as the request's Response signal; the match is made before the call.
  std::optional<std::uint32_t> response;
  std::string handle;
  struct Seen {
    std::optional<std::uint32_t>* response;
    std::string* handle;
  } seen{&response, &handle};
  sd_bus_slot* slot = nullptr;
  error = sd_bus_match_signal(
      bus.get(), &slot, "org.freedesktop.portal.Desktop", nullptr, "org.freedesktop.portal.Request",
      "Response",
      [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
        auto* s = static_cast<Seen*>(data);
        const char* path = sd_bus_message_get_path(m);
        std::uint32_t code = 2;
        if (path && *s->handle == path && sd_bus_message_read(m, "u", &code) >= 0)
          *s->response = code;
        return 0;
      },
      &seen);
  if (error < 0) return std::unexpected(bus_failure(error));
  BusError call_error;
  Message reply;
  error = sd_bus_call_method(bus.get(), "org.freedesktop.portal.Desktop",
                             "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
                             "OpenFile", &call_error.e, &reply.m, "sha{sv}", "", fd.get(), 1, "ask",
                             "b", 1);
  const char* path = nullptr;
  if (error >= 0) error = sd_bus_message_read(reply.m, "o", &path);
  if (error < 0) {
    sd_bus_slot_unref(slot);
    return std::unexpected(bus_failure(error));
  }
  handle = path;
  while (!response) {
    const int r = sd_bus_process(bus.get(), nullptr);
    if (r < 0) break;
    if (r == 0 && sd_bus_wait(bus.get(), UINT64_MAX) < 0) break;
  }
  sd_bus_slot_unref(slot);
  if (!response) return std::unexpected(IoError::from_errno(ECONNRESET));
  if (*response == 1) return ChooserAnswer::cancelled;
  if (*response != 0) return std::unexpected(IoError::from_errno(ECANCELED));
  return ChooserAnswer::started;
}

void Shell::show_in_folder(const fs::path& file) const {
  int error = 0;
  if (dbus::Bus bus = dbus::open(bus_, dbus::Which::User, error)) {
    BusError call_error;
    Message call;
    Message reply;
    error = sd_bus_message_new_method_call(bus.get(), &call.m, "org.freedesktop.FileManager1",
                                           "/org/freedesktop/FileManager1",
                                           "org.freedesktop.FileManager1", "ShowItems");
    const std::string uri = file_uri(file);
    if (error >= 0) error = sd_bus_message_append(call.m, "ass", 1, uri.c_str(), "");
    if (error >= 0) error = sd_bus_call(bus.get(), call.m, kCallLimitUs, &call_error.e, &reply.m);
    if (error >= 0) return;
  }
  (void)open(file.parent_path());
}

}  // namespace jvr_platform
