// The desktop portal's appearance settings over the session bus: colour scheme 1 is dark,
// the accent colour comes alone, contrast 1 is high contrast. The portal's change signal
// wakes the wait.

#include <systemd/sd-bus.h>

#include <cmath>
#include <string_view>

#include "jvr_platform/system_look.hpp"
#include "waker.hpp"

namespace jvr_platform {
namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr std::string_view kAppearance = "org.freedesktop.appearance";
// A portal that does not answer must not hold the watcher past its round.
constexpr std::uint64_t kCallTimeoutUsec = 1'000'000;

struct BusDeleter {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct MessageDeleter {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

std::uint8_t channel(double v) {
  return static_cast<std::uint8_t>(std::lround(v * 255));
}

class PortalLook final : public SystemLook {
 public:
  explicit PortalLook(sd_bus* bus) : bus_(bus) {
    sd_bus_set_method_call_timeout(bus_.get(), kCallTimeoutUsec);
    sd_bus_match_signal(bus_.get(), nullptr, nullptr, kPath, kInterface, "SettingChanged",
                        &PortalLook::on_changed, this);
  }

  LookValues read() override {
    LookValues out;
    if (auto m = setting("color-scheme"); m && inner_type(m.get()) == 'u') {
      std::uint32_t scheme = 0;
      if (sd_bus_message_read_basic(m.get(), 'u', &scheme) >= 0)
        out.apps_use_light_theme = scheme == 1 ? 0u : 1u;
    }
    if (auto m = setting("accent-color"); m && inner_type(m.get()) == 'r') {
      double r = -1, g = -1, b = -1;
      // Values outside 0..1 mean the user chose no accent.
      if (sd_bus_message_read(m.get(), "(ddd)", &r, &g, &b) >= 0 && in_unit(r) && in_unit(g) &&
          in_unit(b))
        out.accent = Rgb{channel(r), channel(g), channel(b)};
    }
    if (auto m = setting("contrast"); m && inner_type(m.get()) == 'u') {
      std::uint32_t contrast = 0;
      if (sd_bus_message_read_basic(m.get(), 'u', &contrast) >= 0)
        out.high_contrast = contrast == 1;
    }
    return out;
  }

  void wait(std::chrono::milliseconds ceiling) override {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + ceiling;
    changed_ = false;
    while (true) {
      while (sd_bus_process(bus_.get(), nullptr) > 0) {
      }
      if (changed_ || waker_.raised()) return;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - clock::now());
      if (left <= std::chrono::milliseconds::zero()) return;
      const int fd = sd_bus_get_fd(bus_.get());
      const int events = sd_bus_get_events(bus_.get());
      if (fd < 0 || events < 0) {
        waker_.poll_with(-1, 0, left);
        return;
      }
      waker_.poll_with(fd, static_cast<short>(events), left);
    }
  }

  void interrupt() override { waker_.raise(); }

 private:
  static bool in_unit(double v) { return v >= 0 && v <= 1; }

  static int on_changed(sd_bus_message* m, void* self, sd_bus_error*) {
    const char* ns = nullptr;
    if (sd_bus_message_read_basic(m, 's', &ns) >= 0 && ns != nullptr && ns == kAppearance)
      static_cast<PortalLook*>(self)->changed_ = true;
    return 0;
  }

  // The reply to Read, entered down to the setting's own value.
  Message setting(const char* key) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_.get(), kService, kPath, kInterface, "Read", &error,
                                     &reply, "ss", kAppearance.data(), key);
    sd_bus_error_free(&error);
    if (r < 0) return nullptr;
    Message m(reply);
    // The portal wraps the value in one variant, older ones in two.
    for (int depth = 0; depth < 2; ++depth) {
      char type = 0;
      const char* contents = nullptr;
      if (sd_bus_message_peek_type(m.get(), &type, &contents) <= 0 || type != 'v') break;
      if (sd_bus_message_enter_container(m.get(), 'v', contents) <= 0) return nullptr;
    }
    return m;
  }

  static char inner_type(sd_bus_message* m) {
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) <= 0) return 0;
    if (type == 'r' && (contents == nullptr || std::string_view(contents) != "ddd")) return 0;
    return type;
  }

  std::unique_ptr<sd_bus, BusDeleter> bus_;
  look::Waker waker_;
  bool changed_ = false;
};

}  // namespace

std::unique_ptr<SystemLook> SystemLook::portal() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  return std::make_unique<PortalLook>(bus);
}

}  // namespace jvr_platform
