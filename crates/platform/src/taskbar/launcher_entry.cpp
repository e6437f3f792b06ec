// The launcher entry over GDBus: the signal goes to the connection's own writer thread, so
// showing never waits for the bus.
#include <gio/gio.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "jvr_platform/taskbar_list.hpp"

namespace jvr_platform {
namespace {

// Both strings are part of each emitted signal: the path names the sending object and the
// interface selects which listeners match it.
constexpr const char* kEntryPath = "/skerrydownloadmanager/launcher_entry";
constexpr const char* kEntryInterface = "com.canonical.Unity.LauncherEntry";

// unique_ptr skips its deleter on null, so a failed connection needs no check here.
struct GioConnectionUnref {
  void operator()(GDBusConnection* c) const { g_object_unref(c); }
};
using GioConnection = std::unique_ptr<GDBusConnection, GioConnectionUnref>;

struct GioErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using GioError = std::unique_ptr<GError, GioErrorFree>;

// The session bus's address without starting a bus: GLib's own look-up may launch one.
std::optional<std::string> launcher_bus_address() {
  // A variable that is set but empty counts as unset and falls through to the runtime folder.
  if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given && *given) return given;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (!run || !*run) return std::nullopt;
  const std::filesystem::path socket = std::filesystem::path(run) / "bus";
  std::error_code ec;
  // With the error code, a missing path gives false instead of throwing.
  if (!std::filesystem::is_socket(socket, ec)) return std::nullopt;
  // Commas, percent signs and the like have a meaning in a D-Bus address, so the path is escaped:
  // a space becomes %20, while /run/user/1000/bus stays as it is. GLib allocates the result, which
  // is freed once copied.
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

// Builds one {sv} entry. The new variants are floating and each container takes over its children,
// so nothing is unreferenced here.
GVariant* launcher_property(const char* key, GVariant* value) {
  return g_variant_new_dict_entry(g_variant_new_string(key), g_variant_new_variant(value));
}

// Stands in when there is no bus, so callers get an object to call rather than null.
class NoTaskbar final : public TaskbarList {
 public:
  void show(const TaskbarProgress&) override {}
};

class LauncherEntry final : public TaskbarList {
 public:
  LauncherEntry(GioConnection bus, std::string app_id, Log log)
      : bus_(std::move(bus)), uri_("application://" + std::move(app_id)), log_(std::move(log)) {}
  ~LauncherEntry() override {
    // What is still queued goes out before the connection closes.
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  void show(const TaskbarProgress& p) override {
    // 250 thousandths give 0.25. Without a value the fraction is 0.0 and progress-visible goes out
    // false, which takes the bar away. The full state is sent each time, so no earlier signal
    // matters.
    const double fraction = p.thousandths ? *p.thousandths / 1000.0 : 0.0;
    std::array<GVariant*, 4> properties = {
        launcher_property("progress", g_variant_new_double(fraction)),
        launcher_property("progress-visible", g_variant_new_boolean(p.thousandths.has_value())),
        launcher_property("count", g_variant_new_int64(p.count)),
        launcher_property("count-visible", g_variant_new_boolean(p.count > 0)),
    };
    std::array<GVariant*, 2> args = {
        g_variant_new_string(uri_.c_str()),
        g_variant_new_array(G_VARIANT_TYPE("{sv}"), properties.data(), properties.size()),
    };
    GError* raw = nullptr;
    // The floating tuple is taken by the call.
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kEntryPath, kEntryInterface, "Update",
                                  g_variant_new_tuple(args.data(), args.size()), &raw);
    // Owned before the test, so the error is freed even when it isn't logged.
    const GioError error(raw);
    // Only the first failure is logged; told_ is not reset, so a dead bus can't fill the log with
    // one line per update.
    if (error && !told_) {
      told_ = true;
      if (log_) log_(LogLevel::Warning, std::string("taskbar: not shown (") + error->message + ")");
    }
  }

 private:
  GioConnection bus_;
  std::string uri_;
  Log log_;
  bool told_ = false;
};

}  // namespace

// Gives a working entry or a NoTaskbar, not null. The connection is opened synchronously, so
// unlike show this can wait for the bus.
std::unique_ptr<TaskbarList> session_taskbar_list(std::string app_id, Log log) {
  const auto address = launcher_bus_address();
  if (!address) {
    if (log) log(LogLevel::Info, "taskbar: no session bus, the progress is not shown");
    return std::make_unique<NoTaskbar>();
  }
  GError* raw = nullptr;
  // A connection of its own, not GLib's shared one. The message bus flag makes GLib say Hello,
  // without which a bus daemon doesn't route messages.
  GioConnection bus(g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw));
  const GioError error(raw);
  if (!bus) {
    if (log)
      log(LogLevel::Info, std::string("taskbar: the session bus didn't answer (") +
                              (error ? error->message : "no reason given") +
                              "), the progress is not shown");
    return std::make_unique<NoTaskbar>();
  }
  // A bus that goes away only ends the progress, never the program.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return std::make_unique<LauncherEntry>(std::move(bus), std::move(app_id), std::move(log));
}

}  // namespace jvr_platform
